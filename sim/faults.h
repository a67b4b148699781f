#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace vz::sim {

// One injected fault. It applies to requests for `unit` (any when unset) whose
// register range contains `address` (any request when unset), optionally only
// to one function code. A fault fires `times` times, or for ever when unset.
//
// Text form (devsim --fault, Fault::parse):
//   KIND[:ARG[:ARG2]][@ADDRESS][,unit=N][,fc=N][,once|,times=N]
// KIND is one of
//   silence          no reply, and the request is not acted on
//   lost             the request is acted on (a write is stored), and its reply is lost
//   exception:CODE   exception reply with CODE; the request is not acted on
//   delay:MS         the reply leaves MS milliseconds later
//   badcrc           the last byte of the reply is inverted (RTU: a bad CRC)
//   short[:N]        the last N bytes (1) of the reply are dropped
//   long[:N]         N extra bytes (1) follow the reply
//   split[:GAP[:AT]] the reply leaves in two writes GAP ms (50) apart, cut after
//                    AT bytes (half the reply)
//   trickle[:GAP[:FROM]] the reply leaves a byte at a time, GAP ms (10) apart, from
//                    byte FROM on (the bytes before it leave together first;
//                    default: every byte on its own)
struct Fault {
    enum class Kind { Silence, Lost, Exception, Delay, BadCrc, Short, Long, Split, Trickle };

    Kind kind = Kind::Silence;
    int arg = 0;
    int arg2 = 0;
    std::optional<quint8> unit;
    std::optional<quint16> address;
    std::optional<quint8> function;
    std::optional<int> times;

    static Fault make(Kind k, int a = 0, int b = 0)
    {
        Fault f;
        f.kind = k;
        f.arg = a;
        f.arg2 = b;
        return f;
    }
    static Fault silence() { return make(Kind::Silence); }
    static Fault lost() { return make(Kind::Lost); }
    static Fault exception(quint8 code) { return make(Kind::Exception, code); }
    static Fault delay(int ms) { return make(Kind::Delay, ms); }
    static Fault badCrc() { return make(Kind::BadCrc); }
    static Fault shortReply(int bytes = 1) { return make(Kind::Short, bytes); }
    static Fault longReply(int bytes = 1) { return make(Kind::Long, bytes); }
    static Fault split(int gapMs = 50, int at = 0) { return make(Kind::Split, gapMs, at); }
    static Fault trickle(int gapMs = 10, int from = 0) { return make(Kind::Trickle, gapMs, from); }

    Fault &at(quint16 a) { address = a; return *this; }
    Fault &onUnit(quint8 u) { unit = u; return *this; }
    Fault &onFunction(quint8 f) { function = f; return *this; }
    Fault &once() { times = 1; return *this; }
    Fault &count(int n) { times = n; return *this; }

    static std::optional<Fault> parse(const QString &text, QString *error);
    QString toString() const;
    static QString kindName(Kind kind);
};

// The faults in force. Front ends ask it once per request.
class FaultInjector
{
public:
    void add(const Fault &fault) { m_faults.append(fault); }
    void clear() { m_faults.clear(); }
    const QList<Fault> &faults() const { return m_faults; }

    // The faults that apply to this request. One-shot and counted faults are used
    // up here and removed when spent.
    QList<Fault> take(quint8 unit, const QByteArray &pdu);

private:
    QList<Fault> m_faults;
};

} // namespace vz::sim
