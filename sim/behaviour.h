#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

namespace vz::sim {

class SimUnit;

// What a unit sends back for one request: a reply PDU, or nothing at all.
class Reply
{
public:
    static Reply pdu(QByteArray pdu) { return Reply(std::move(pdu)); }
    static Reply silence() { return Reply(); }
    static Reply exception(quint8 function, quint8 code);

    bool isSilent() const { return !m_pdu.has_value(); }
    QByteArray pdu() const { return m_pdu.value_or(QByteArray()); }

private:
    Reply() = default;
    explicit Reply(QByteArray pdu) : m_pdu(std::move(pdu)) {}
    std::optional<QByteArray> m_pdu;
};

// A read of `count` registers from `first` includes register `reg`.
inline bool covers(quint16 first, qsizetype count, quint16 reg)
{
    return reg >= first && reg < first + count;
}

// A behaviour's answer to a read or a write it was shown.
struct Verdict {
    enum class Kind {
        Continue,  // not mine, or I adjusted it: let later behaviours and plain storage go on
        Done,      // handled: later behaviours are skipped and (for a write) nothing is stored
        Exception, // answer with exception `code`; nothing is stored
        Silence,   // answer nothing; nothing is stored
    };
    Kind kind = Kind::Continue;
    quint8 code = 0;

    static Verdict proceed() { return {}; }
    static Verdict done() { return {Kind::Done, 0}; }
    static Verdict exception(quint8 c) { return {Kind::Exception, c}; }
    static Verdict silence() { return {Kind::Silence, 0}; }
};

// One kind of instrument behaviour beyond plain register storage (command
// register, unlock guards, clock, ...). A unit asks its behaviours in the
// order they were added; all hooks default to "not mine".
class Behaviour
{
public:
    virtual ~Behaviour() = default;
    virtual QString name() const = 0;

    // Sees every request PDU first. Return a reply (or Reply::silence()) to take the
    // whole request over, e.g. for vendor function codes; nullopt to pass it on.
    virtual std::optional<Reply> onPdu(SimUnit & /*unit*/, const QByteArray & /*pdu*/) { return std::nullopt; }

    // A function-3 read of values.size() registers from `first`. `values` already
    // holds the stored contents and may be changed in place.
    virtual Verdict onRead(SimUnit & /*unit*/, quint16 /*first*/, QVector<quint16> & /*values*/)
    {
        return Verdict::proceed();
    }

    // A function-6 write. `value` may be changed before it is stored; the reply
    // echoes the request as received whatever is stored.
    virtual Verdict onWrite(SimUnit & /*unit*/, quint16 /*address*/, quint16 & /*value*/)
    {
        return Verdict::proceed();
    }
};

} // namespace vz::sim
