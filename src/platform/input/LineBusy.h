#pragma once

// Whether the line to the units carries a register exchange now. The exchange path tells how to
// know (SetLineBusyQuery) and says when an exchange has ended (NotifyLineFree); what must not act
// in the middle of an exchange asks (LineBusy) and is told when to try again (WhenLineFree): a
// field's check that writes the unit waits for the exchange under way to end.

#include <functional>

class QObject;

namespace vz {

using LineBusyQuery = bool (*)();

// Installs the question (nullptr: the line is never busy).
void SetLineBusyQuery(LineBusyQuery query);
bool LineBusy();

// An exchange has ended: the `onFree` of every WhenLineFree whose `waits` says it waits runs at
// the next turn of the event loop, after the code that ran the exchange has taken its reply.
// When nothing waits, nothing is queued: a poll ends several exchanges a tick, and each queued
// call wakes the event loop.
void NotifyLineFree();
// Runs onFree (queued, in context's thread) after an exchange that ends while waits() is true,
// while context lives. All the calls owed after one exchange go in one queued call.
void WhenLineFree(QObject* context, std::function<bool()> waits, std::function<void()> onFree);

}  // namespace vz
