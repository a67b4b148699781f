#pragma once

// A pseudo-terminal pair for serial tests: the program opens slaveName() as its serial port,
// the test plays the far end on the master side. The slave stays open here too, so the pty
// lives until closeMaster() (which makes the port vanish) or destruction. Close the port before
// the pair goes: Qt keeps a lock file named after /dev/pts/N while the port is open, and another
// process may get the same N next.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

namespace vz::test {

class PtyPair : public QObject {
    Q_OBJECT
public:
    PtyPair();
    ~PtyPair() override;

    bool isValid() const { return master_ >= 0; }
    QString slaveName() const { return slaveName_; }
    int slaveFd() const { return slave_; }

    bool writeMaster(const QByteArray& data);
    QByteArray readMaster();  // what has arrived so far, without blocking
    void closeMaster();

signals:
    void masterReadable();

private:
    int master_ = -1;
    int slave_ = -1;
    QString slaveName_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace vz::test
