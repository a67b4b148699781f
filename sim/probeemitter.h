#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace vz::sim {

// The probes of the water-quality logger as they talk on a serial line: each probe sends a
// 19-byte live frame now and then without being asked (ID, 93, 14, seven channel values high
// byte first, CRC-16/MODBUS low byte first).
//
// A probe file (sim/probes/*.txt, devsim --probes FILE) lists the frames in the order the probes
// play them, one line each, and the options of a probe on lines of their own:
//
//   # ID  interval-ms  Raw1 Raw2 Raw3 Raw4 Raw5 Raw6 Raw7   # comment
//   1     1000         1200 1000 900  600  2150 7373 4095   # steady sample
//   probe 2 badcrc-every=5     # every 5th frame of probe 2 carries a wrong CRC
//   probe 3 silent-after=3     # probe 3 sends 3 frames, then nothing
//   probe 3 start=350          # its first frame leaves 350 ms after the start
//
// A probe with several lines plays them in turn and starts again at its first; a line's
// interval is the time from its frame to the probe's next one.
struct ProbeFrameLine {
    int id = 1;
    int intervalMs = 1000;
    std::array<quint16, 7> raw{};
    QString comment;
};

struct ProbeScript {
    QList<ProbeFrameLine> lines;
    int badCrcEvery = 0; // 0: never
    int silentAfter = 0; // 0: never silent
    int startMs = 0;
};

class ProbeEmitter : public QObject
{
    Q_OBJECT
public:
    explicit ProbeEmitter(QObject *parent = nullptr);
    ~ProbeEmitter() override;

    // Reads a probe file; false with the line and the reason in *error.
    bool load(const QString &path, QString *error);
    // The same from the file's text.
    bool parse(const QString &text, QString *error);
    const std::map<int, ProbeScript> &probes() const { return m_probes; }

    // The live frame of one line; badCrc swaps in a wrong CRC.
    static QByteArray frame(const ProbeFrameLine &line, bool badCrc = false);

    // The next frame of probe id as it would leave now (advancing its line and counts); empty
    // when the probe is silent or unknown.
    QByteArray next(int id);
    int sent(int id) const;

    // Sends every probe's frames on its own timer through send until stop.
    void start(std::function<void(const QByteArray &)> send);
    void stop();

private:
    struct Play {
        int line = 0;
        int count = 0;
        std::unique_ptr<QTimer> timer;
    };
    std::map<int, ProbeScript> m_probes;
    std::map<int, Play> m_play;
    std::function<void(const QByteArray &)> m_send;
};

} // namespace vz::sim
