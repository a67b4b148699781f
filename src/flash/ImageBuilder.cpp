/*
 * Turns a text image of address lines and hexadecimal byte lines into programming records and
 * saves them as a file. Lines come from an ImageLineReader or a ready list, pass through parseLine
 * one by one, and only when all of them have parsed does Builder walk the list and cut it into
 * records. The first failure ends the work with a line number and a reason. The output file is
 * opened only after the whole image has been built, so a bad image leaves an existing file as it
 * was. Both record formats share this path and differ by the flag tessalo.
 */
#include "flash/ImageBuilder.h"

#include "core/Neighbours.h"
#include "core/Status.h"
#include "flash/ProgFile.h"
#include "platform/windows/Prompts.h"
#include "platform/windows/StatusSink.h"
#include "shell/MainShell.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

namespace vz::flash {

namespace {

// Sections that start below kSkipBelow are skipped at the beginning of an image. The block at
// kTopBlock runs to FFFF, which is 0x10000 - 0xFE00 = 512 bytes, and is filled as one record.
constexpr int kSkipBelow = 0x1200;
constexpr int kTopBlock = 0xFE00;
constexpr int kLayoutFF7E = 0xFF7E;

QString hex4(int value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

// Gives -1 for anything but 0-9 and A-F, so lower-case letters are refused by both callers.
int hexDigit(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

// One parsed line. The address counts only for Kind::Address and the bytes only for Kind::Data; a
// blank line is a data line without bytes and still counts as a line where a layout asks for one.
struct Line {
    enum class Kind { Address, Data, End };
    Kind kind = Kind::Data;
    int number = 0;  // 1-based
    int address = 0;
    QByteArray bytes;
};

// The problem text has no closing full stop, because build() sets it into a sentence of its own.
struct Failure {
    int line = 0;
    QString problem;
};

// Reads one line of the image, or says what is wrong with it.
std::optional<Line> parseLine(const QString& text, int number, Failure& failure)
{
    Line line;
    line.number = number;
    auto fail = [&](const QString& why) -> std::optional<Line> {
        failure = {number, why};
        return std::nullopt;
    };
    // The end line is a lone lower-case "q"; blanks around it do not matter.
    if (text.trimmed() == QLatin1String("q")) {
        line.kind = Line::Kind::End;
        return line;
    }
    // The "@" must be the very first character. With a blank before it the line is taken for data
    // and refused at its first pair.
    if (text.startsWith(QLatin1Char('@'))) {
        // Exactly four upper-case digits: a longer address would be read from its first four.
        const QString digits = text.mid(1).trimmed();
        if (digits.size() != 4)
            return fail(QStringLiteral("the address \"%1\" is not four hexadecimal digits").arg(text.trimmed()));
        int value = 0;
        for (QChar c : digits) {
            const int d = hexDigit(c);
            if (d < 0)
                return fail(QStringLiteral("\"%1\" is not an upper-case hexadecimal address").arg(text.trimmed()));
            // For "@FE00" the value grows 15, 254, 4064, 65024, which is 0xFE00. Four digits keep
            // it at or below 0xFFFF.
            value = value * 16 + d;
        }
        line.kind = Line::Kind::Address;
        line.address = value;
        return line;
    }
    // Byte pairs at positions 1-2, 4-5, ..., one blank between them; blanks at the end count
    // for nothing.
    QString data = text;
    while (!data.isEmpty() && data.back().isSpace())
        data.chop(1);
    // Each step covers a pair and its separator: "0A FF" gives 0A at position 0 and FF at position
    // 3. A second blank between pairs shifts the next pair out of place, and it is then refused as
    // no hexadecimal byte.
    for (qsizetype at = 0; at < data.size(); at += 3) {
        // An odd digit at the end, as in "0A F", is caught here before data[at + 1] would read
        // past the text.
        if (at + 1 >= data.size())
            return fail(QStringLiteral("the byte \"%1\" has only one digit").arg(data.mid(at)));
        const int hi = hexDigit(data[at]);
        const int lo = hexDigit(data[at + 1]);
        if (hi < 0 || lo < 0)
            return fail(QStringLiteral("\"%1\" is not an upper-case hexadecimal byte").arg(data.mid(at, 2)));
        line.bytes.append(char(hi * 16 + lo));
        if (at + 2 < data.size() && !data[at + 2].isSpace())
            return fail(QStringLiteral("the bytes are not separated by blanks at \"%1\"").arg(data.mid(at, 3)));
    }
    return line;
}

// Walks the parsed lines once, from run() through mainArea() to topBlock(), with at_ as the shared
// cursor. Each step relies on where the one before it left the cursor and current_, so an object
// serves for a single run. After a failure, records may hold part of the image and must not be
// used.
class Builder {
public:
    // The lines are held by reference, so the list must outlive the builder. lastLine is the
    // number reported when the image simply runs out.
    Builder(const QList<Line>& lines, bool tessalo, int lastLine)
        : lines_(lines)
        , tessalo_(tessalo)
        , lastLine_(lastLine)
    {
    }

    bool run();
    QList<QByteArray> records;
    Failure failure;

private:
    // Returns false so that a caller can record the failure and leave in one statement.
    bool fail(int line, const QString& why)
    {
        failure = {line, why};
        return false;
    }
    // Moves the cursor past the line it returns; nullptr means that no line is left.
    const Line* next() { return at_ < lines_.size() ? &lines_[at_++] : nullptr; }
    const Line* peek() const { return at_ < lines_.size() ? &lines_[at_] : nullptr; }
    // The page reaches only the Tessalo record, since the standard one carries just the 16-bit
    // address. Page 1 with address 0 stands for the first byte above FFFF.
    void write(int page, int address, const QByteArray& data)
    {
        records.append(tessalo_ ? MakeTessaloProgRecord(uint16_t(page), uint16_t(address), data)
                                : MakeProgRecord(uint16_t(address), data));
    }
    // Fills the gap up to offset size with FF bytes. For address FF7E the offset is 0xFF7E -
    // 0xFE00 = 382, so a buffer of 32 bytes gets 350 more; one already at 382 gets none, and a
    // longer one means that the sections overlap.
    bool padTo(QByteArray& buffer, int size, const Line& line)
    {
        if (buffer.size() > size)
            return fail(line.number, QStringLiteral("the address %1 lies inside the bytes the top block already holds")
                                         .arg(hex4(line.address)));
        buffer.append(QByteArray(size - buffer.size(), char(0xFF)));
        return true;
    }
    // The next line, which the layout needs to be a data line.
    const Line* nextData(const QString& layout)
    {
        // The line is consumed even when it turns out to be of the wrong kind, which does no harm
        // because the build ends there.
        const Line* line = next();
        if (!line) {
            fail(lastLine_, QStringLiteral("the image ends inside the top block's %1 layout").arg(layout));
            return nullptr;
        }
        if (line->kind != Line::Kind::Data) {
            fail(line->number, QStringLiteral("the top block's %1 layout needs a data line here").arg(layout));
            return nullptr;
        }
        return line;
    }
    bool mainArea();
    bool topBlock();
    bool layoutFF7E(QByteArray& buffer);
    bool layoutTwoLines(QByteArray& buffer);

    const QList<Line>& lines_;
    const bool tessalo_;
    const int lastLine_;
    qsizetype at_ = 0;
    // The address of the first byte in the current buffer, not of the next byte to come.
    int current_ = 0;
    bool topWritten_ = false;
    // Set only by the FF7E layout of a standard file; topBlock() then passes over all lines up to
    // the end line.
    bool ignoreRest_ = false;
};

// Finds the first section to keep, then hands over to the two areas in order.
bool Builder::run()
{
    const Line* first = next();
    if (!first)
        return fail(1, QStringLiteral("the image is empty"));
    if (first->kind != Line::Kind::Address)
        return fail(first->number, QStringLiteral("an image begins with an address line (\"@\" and four digits)"));
    current_ = first->address;
    int addressLine = first->number;
    // Skip: what lies below 0x1200 at the start never reaches the file.
    while (current_ < kSkipBelow) {
        // Data lines are dropped here without moving current_, so a section is judged by its start
        // address alone.
        const Line* line = next();
        if (!line || line->kind == Line::Kind::End)
            return fail(line ? line->number : lastLine_,
                        QStringLiteral("the image ends before any section at or above 1200 and before its top block"));
        if (line->kind == Line::Kind::Address) {
            current_ = line->address;
            addressLine = line->number;
        }
    }
    // At least one section has to come before the top block; an image that jumps straight to FE00
    // or above is refused.
    if (current_ >= kTopBlock)
        return fail(addressLine, QStringLiteral("the image has no section between 1200 and FE00 before its top block"));
    // The order matters: mainArea() returns true only once it has consumed the address line for
    // FE00, and topBlock() starts from that position.
    return mainArea() && topBlock();
}

// Cuts the sections below FE00 into records. With 600 bytes at 1200, the first 512 go out at 1200,
// current_ becomes 1400, and the other 88 wait for the next address line.
bool Builder::mainArea()
{
    QByteArray buffer;
    for (;;) {
        const Line* line = next();
        if (!line || line->kind == Line::Kind::End)
            return fail(line ? line->number : lastLine_,
                        QStringLiteral("the image ends before its top block (an address line for FE00)"));
        if (line->kind == Line::Kind::Data) {
            for (char b : line->bytes) {
                // The sum is the address this byte would get. A section at FD00 can take 256
                // bytes; the next one would land on FE00 and is refused.
                if (current_ + buffer.size() >= kTopBlock)
                    return fail(line->number, QStringLiteral("the section runs into the top block (FE00) without an "
                                                             "address line"));
                buffer.append(b);
                if (buffer.size() == kRecordDataBytes) {
                    write(0, current_, buffer);
                    current_ += kRecordDataBytes;
                    buffer.clear();
                }
            }
            if (current_ >= kTopBlock)
                return fail(line->number, QStringLiteral("the section ends at FE00 without an address line for the top block"));
            continue;
        }
        // An address line closes the section, so the buffered rest is written at the old address
        // before current_ changes. A record is made even if the buffer is empty, as after a
        // section that ended on a full record.
        write(0, current_, buffer);
        buffer.clear();
        current_ = line->address;
        if (current_ >= kTopBlock) {
            // topBlock() counts its offsets from FE00, so a block that began anywhere else would
            // put its bytes at wrong addresses.
            if (current_ != kTopBlock)
                return fail(line->number, QStringLiteral("the top block must begin with an address line for FE00, not %1")
                                              .arg(hex4(current_)));
            return true;
        }
    }
}

// Fills the 512 bytes in one of three ways: by data lines alone, by the FF7E layout, or by the
// two-line layout for any other address. It reads on after the block is written, because the end
// line still has to be found.
bool Builder::topBlock()
{
    QByteArray buffer;  // byte k stands for FE00 + k
    bool ended = false;
    while (const Line* line = next()) {
        if (line->kind == Line::Kind::End) {
            if (!topWritten_)
                return fail(line->number, QStringLiteral("the end line comes before the top block (FE00 to FFFF) is "
                                                         "complete: it holds %1 of 512 bytes")
                                              .arg(buffer.size()));
            // The end record comes last, after any record for the bytes above FFFF.
            if (tessalo_)
                records.append(TessaloEndRecord());
            ended = true;
            break;
        }
        // This test has to stand before the one for topWritten_, which would refuse an address
        // line that a standard FF7E image may still carry.
        if (ignoreRest_)
            continue;
        if (topWritten_) {
            if (line->kind == Line::Kind::Address)
                return fail(line->number, QStringLiteral("an address line follows the top block"));
            continue;  // data after the top block adds nothing
        }
        if (line->kind == Line::Kind::Data) {
            // The block must be full exactly at the end of a line; bytes left over in the line
            // that fills it are an error.
            for (qsizetype i = 0; i < line->bytes.size(); ++i) {
                buffer.append(line->bytes[i]);
                if (buffer.size() == kRecordDataBytes) {
                    if (i + 1 < line->bytes.size())
                        return fail(line->number, QStringLiteral("the top block's data runs past FFFF"));
                    write(0, current_, buffer);
                    buffer.clear();
                    topWritten_ = true;
                }
            }
            continue;
        }
        if (line->address < kTopBlock)
            return fail(line->number, QStringLiteral("the address %1 lies below the top block").arg(hex4(line->address)));
        // The gap before the new address is filled first, since both layouts append straight to
        // the buffer.
        if (!padTo(buffer, line->address - kTopBlock, *line))
            return false;
        // The layout is chosen by the exact address: FF7E has its own, and everything else from
        // FE00 to FFFF takes the two-line form.
        if (!(line->address == kLayoutFF7E ? layoutFF7E(buffer) : layoutTwoLines(buffer)))
            return false;
    }
    if (!topWritten_)
        return fail(lastLine_, QStringLiteral("the image ends before its top block (FE00 to FFFF) is complete"));
    // A standard file may end without "q", as it carries no end record.
    if (tessalo_ && !ended)
        return fail(lastLine_, QStringLiteral("the image has no end line \"q\", so the file would lack its end record"));
    return true;
}

// FF7E: one line, an address line B, two lines, and a third line that completes the block;
// in a Tessalo file the rest of that line and one more line go to the first addresses above
// 64 KiB.
bool Builder::layoutFF7E(QByteArray& buffer)
{
    const QString name = QStringLiteral("FF7E");
    const Line* l1 = nextData(name);
    if (!l1)
        return false;
    buffer.append(l1->bytes);
    const Line* b = next();
    // Needs an address line at this very place; neither another data line nor the end of the image
    // will do.
    if (!b || b->kind != Line::Kind::Address)
        return fail(b ? b->number : lastLine_, QStringLiteral("the top block's FF7E layout needs an address line here"));
    if (b->address < kTopBlock)
        return fail(b->number, QStringLiteral("the address %1 lies below the top block").arg(hex4(b->address)));
    if (!padTo(buffer, b->address - kTopBlock, *b))
        return false;
    for (int k = 0; k < 2; ++k) {
        const Line* l = nextData(name);
        if (!l)
            return false;
        buffer.append(l->bytes);
        // Checked after each line so that the number of bytes still to take cannot become
        // negative.
        if (buffer.size() > kRecordDataBytes)
            return fail(l->number, QStringLiteral("the top block's data runs past FFFF"));
    }
    const Line* third = nextData(name);
    if (!third)
        return false;
    // With 480 bytes in the buffer, 32 are taken from the third line: one of 16 bytes is refused
    // as 496 of 512, and one of 48 leaves 16 over. If the buffer is already full, nothing is
    // taken, but the line must still be there.
    const qsizetype take = kRecordDataBytes - buffer.size();
    if (third->bytes.size() < take)
        return fail(third->number, QStringLiteral("the top block is not complete: its layout gives %1 of 512 bytes")
                                       .arg(buffer.size() + third->bytes.size()));
    buffer.append(third->bytes.left(take));
    write(0, kTopBlock, buffer);
    topWritten_ = true;
    if (!tessalo_) {
        ignoreRest_ = true;  // the rest of the third line and every further line are ignored
        return true;
    }
    QByteArray above = third->bytes.mid(take);
    // Only looked at, not consumed: if this is the end line, topBlock() must still meet it to add
    // the end record.
    const Line* more = peek();
    if (more && more->kind == Line::Kind::Address)
        return fail(more->number, QStringLiteral("an address line follows the top block"));
    if (more && more->kind == Line::Kind::Data) {
        above.append(more->bytes);
        next();
    }
    if (above.size() > kRecordDataBytes)
        return fail(more ? more->number : third->number, QStringLiteral("more than 512 bytes follow FFFF"));
    // Page 1, address 0 follows directly on FFFF. Without any bytes above it, no such record is
    // made.
    if (!above.isEmpty())
        write(1, 0, above);
    return true;
}

// Any other address: the two lines that follow complete the block exactly.
bool Builder::layoutTwoLines(QByteArray& buffer)
{
    const QString name = QStringLiteral("two-line");
    const Line* last = nullptr;
    // For address FFE0 the buffer starts at 480 bytes, so two lines of 16 bytes give exactly 512.
    for (int k = 0; k < 2; ++k) {
        last = nextData(name);
        if (!last)
            return false;
        buffer.append(last->bytes);
    }
    if (buffer.size() != kRecordDataBytes)
        return fail(last->number, QStringLiteral("the top block is not complete: its layout gives %1 of 512 bytes")
                                      .arg(buffer.size()));
    write(0, kTopBlock, buffer);
    topWritten_ = true;
    return true;
}

QString fileTitle(const QString& path)
{
    return QFileInfo(path).fileName();
}

// Shown for read and write failures too, not just for a file that will not open.
void showOpeningError()
{
    Prompts::instance().message(QStringLiteral("Error in Opening Programing File"));
}

// size: the file's length, or 0 when it is only known to be longer than any image.
void showTooLarge(const QString& path, qint64 size)
{
    const QString length = size > kMaxImageFileBytes ? QStringLiteral("%1 bytes long").arg(size)
                                                     : QStringLiteral("longer than %1 bytes").arg(kMaxImageFileBytes);
    Prompts::instance().message(QStringLiteral("%1 is %2, more than any firmware image can be (at most %3 bytes). No "
                                               "programming file was written.")
                                    .arg(fileTitle(path), length)
                                    .arg(kMaxImageFileBytes),
                                Prompts::OKOnly, Prompts::Critical);
}

// Parses the lines that `next` gives up to the end line, then builds the records.
ImageBuild buildFrom(const std::function<std::optional<QString>()>& next, bool tessalo,
                     const std::function<void(int)>& progress)
{
    // Serves both the file build and BuildRecords(). Since building starts only after parsing, a
    // malformed line is reported ahead of a layout error that stands earlier in the image.
    ImageBuild result;
    QList<Line> parsed;
    Failure failure;
    int number = 0;
    while (const std::optional<QString> text = next()) {
        ++number;
        if (progress)
            progress(int(text->size()));
        const std::optional<Line> line = parseLine(*text, number, failure);
        if (!line) {
            result.line = failure.line;
            result.problem = failure.problem;
            return result;
        }
        // One entry is added per line read, so the size of the list is also the number of the last
        // line.
        parsed.append(*line);
        if (line->kind == Line::Kind::End)
            break;
    }
    // An empty image has no last line, so 1 is the smallest number ever reported.
    Builder builder(parsed, tessalo, std::max<int>(1, int(parsed.size())));
    if (!builder.run()) {
        result.line = builder.failure.line;
        result.problem = builder.failure.problem;
        return result;
    }
    result.ok = true;
    result.records = builder.records;
    return result;
}

// Null when there is no main window; the build then runs without showing progress.
ProgressBarView* progressBar()
{
    MainShell* main = MainShell::current();
    return main ? &main->view() : nullptr;
}

// Checks, reads, builds and saves, in that order. Each failure shows its own message, and true is
// returned only once the output file is in place.
bool build(const QString& path, bool blTransmitter, bool tessalo)
{
    StatusSink& status = StatusSink::instance();
    status.setPanelText(kPanelStatus, QStringLiteral("Creating pgx file"));
    // Lets the status text appear at once; with user input left out, no second command can start
    // from here.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    const QString outPath = ProgFileNameFor(path, blTransmitter);
    // A reader takes the record size from the path, so the file's records must be of that size.
    if ((RecordSizeForPath(outPath) == kTessaloRecordBytes) != tessalo) {
        Prompts::instance().message(
            tessalo ? QStringLiteral("%1: only a file whose path holds \"TWQv\" can carry 520-byte records.").arg(fileTitle(path))
                    : QStringLiteral("%1: a path that holds \"TWQv\" is read as 520-byte records, which a %2 file does not "
                                     "have. Rename the image.")
                          .arg(fileTitle(path), blTransmitter ? QStringLiteral("standard") : QStringLiteral("transducer")),
            Prompts::OKOnly, Prompts::Critical);
        return false;
    }

    QFile image(path);
    if (!image.open(QIODevice::ReadOnly)) {
        showOpeningError();
        return false;
    }
    // The size alone refuses a file that cannot be an image; nothing of it is read then.
    const qint64 size = image.isSequential() ? 0 : image.size();
    if (size > kMaxImageFileBytes) {
        showTooLarge(path, size);
        return false;
    }

    ProgressBarView* progress = progressBar();
    if (progress)
        progress->showProgressBar(0, int(size));
    status.setPanelText(kPanelStatus, blTransmitter ? QStringLiteral("Creating pga file") : QStringLiteral("Creating pgt file"));
    BusyPointer busy;

    // Reading shows its progress and lets the window repaint now and then.
    int done = 0;
    int lines = 0;
    auto step = [&](int characters) {
        done += characters;
        // Updates on every 256th line only: 300 lines give one update here, and the final count is
        // set once after the reading.
        if (++lines % 256 == 0) {
            if (progress)
                progress->setProgressValue(done);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    };
    ImageLineReader reader(image);
    const ImageBuild result = buildFrom([&reader] { return reader.next(); }, tessalo, step);
    if (progress)
        progress->setProgressValue(done);
    // A file that grows while it is read, or a device without a size, stops at the budget.
    if (reader.tooLarge()) {
        showTooLarge(path, 0);
        return false;
    }
    // Asked before the build result, because the reader ends its lines on a read error just as at
    // the end of the file. The build would otherwise blame a missing top block, or accept an image
    // that was cut short.
    if (image.error() != QFileDevice::NoError) {
        showOpeningError();
        return false;
    }
    if (!result.ok) {
        Prompts::instance().message(
            QStringLiteral("%1, line %2: %3. No programming file was written.").arg(fileTitle(path)).arg(result.line).arg(result.problem),
            Prompts::OKOnly, Prompts::Critical);
        return false;
    }

    // Written aside, and put in place of any older file only when complete.
    QSaveFile out(outPath);
    if (!out.open(QIODevice::WriteOnly)) {
        showOpeningError();
        return false;
    }
    for (const QByteArray& record : result.records) {
        // A short write counts as a failure as well; cancelling drops the new data and keeps the
        // older file.
        if (out.write(record) != record.size()) {
            out.cancelWriting();
            showOpeningError();
            return false;
        }
    }
    // Until this succeeds nothing appears under the final name.
    if (!out.commit()) {
        showOpeningError();
        return false;
    }
    return true;
}

}  // namespace

// Keeps a reference to the device, which must be open for reading and outlive the reader.
ImageLineReader::ImageLineReader(QIODevice& device, qint64 budget)
    : device_(device)
    , budget_(budget)
{
}

// Gives the next line without its line end. Nothing is returned at the end of the file, after the
// end line, on a read error or beyond the budget; tooLarge() tells the last case apart, and the
// device's error state tells of a read error.
std::optional<QString> ImageLineReader::next()
{
    if (done_)
        return std::nullopt;
    // Read in small pieces up to the line end, so that no line takes more memory than it holds
    // and the reading stops one byte beyond the budget.
    QByteArray line;
    char piece[4096];
    for (;;) {
        // readLine() keeps one byte for the closing zero, so room allows one byte less. With a
        // budget of 100 and 98 bytes read, room is 4 and up to 3 bytes come in; a count of 101
        // then proves the file too long.
        const qint64 room = std::min<qint64>(qint64(sizeof piece), budget_ - read_ + 2);
        const qint64 n = device_.readLine(piece, room);
        if (n <= 0)
            break;  // the end of the file, or a read error the caller asks the device about
        read_ += n;
        if (read_ > budget_) {
            tooLarge_ = true;
            done_ = true;
            return std::nullopt;
        }
        line.append(piece, n);
        if (line.endsWith('\n'))
            break;
    }
    // A blank line in the text still holds its line end here, so an empty array can only mean that
    // nothing was left to read.
    if (line.isEmpty()) {
        done_ = true;  // the end of the file; a line end before it closed the last line
        return std::nullopt;
    }
    // A byte-order mark that an editor may have put in front of the first line is no content.
    if (read_ == line.size() && line.startsWith("\xEF\xBB\xBF"))
        line.remove(0, 3);
    // The order matters for "\r\n": the "\r" becomes the last character only when the "\n" is
    // gone.
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    // The end line itself is still returned; the next call stops, and whatever follows it is never
    // read.
    if (line.trimmed() == "q")
        done_ = true;
    // Latin-1 makes one character of each byte, so a stray byte reaches parseLine() and is refused
    // there.
    return QString::fromLatin1(line);
}

// Splits with the same reader as a file build, so the list also stops at the end line. The budget
// equals the length of the contents and can therefore not be exceeded.
QStringList ImageLines(const QByteArray& contents)
{
    QBuffer buffer;
    buffer.setData(contents);
    buffer.open(QIODevice::ReadOnly);
    ImageLineReader reader(buffer, contents.size());
    QStringList lines;
    while (const std::optional<QString> line = reader.next())
        lines.append(*line);
    return lines;
}

// Builds from lines already in memory, with no files or messages. The progress function may be
// empty, and line numbers count from the first entry of the list.
ImageBuild BuildRecords(const QStringList& lines, bool tessalo, const std::function<void(int)>& progress)
{
    qsizetype at = 0;
    return buildFrom(
        [&]() -> std::optional<QString> {
            if (at < lines.size())
                return lines[at++];
            return std::nullopt;
        },
        tessalo, progress);
}

// Builds with standard records; build() refuses a path that is read as 520-byte records.
bool BuildProgFile(const QString& path, bool blTransmitter)
{
    return build(path, blTransmitter, false);
}

// Builds with Tessalo records, which carry a page and finish with an end record; build() refuses a
// path that is not read as 520-byte records.
bool BuildTessaloProgFile(const QString& path, bool blTransmitter)
{
    return build(path, blTransmitter, true);
}

}  // namespace vz::flash
