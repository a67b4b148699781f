/*
 * Turns a line-based text definition into sections and controls, then lays copies of those
 * sections out on pages and hands the finished document to an output. Loading tokenizes each line
 * and passes it to a reader that holds the rules on order and names. After that the caller changes
 * control values in the live definition and prints sections by name; a cursor decides where each
 * one lands and when a page breaks. Handlers print the footer and the header around a break.
 * Ending the report presents the document; cancelling it closes the report without presenting.
 */
#include "platform/reports/ReportEngine.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

namespace vz {

// ---- Values

QString ReportControl::text() const
{
    // An unset value prints as nothing, whatever kind of control holds it.
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return QLocale().toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::QDateTime:
        return QLocale().toString(value.toDateTime(), QLocale::ShortFormat);
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as 0.3, not
    // 0.30000000000000004. The separators have to be removed afterwards because QLocale puts them
    // in by default, so 1234.5 prints as "1234.5" or "1234,5".
    case QMetaType::Double:
    case QMetaType::Float:
        // The general form with the locale's decimal mark, no group separators.
        return QLocale().toString(value.toDouble(), 'g', 15).remove(QLocale().groupSeparator());
    default:
        return value.toString();
    }
}

// ---- Sections and controls

const ReportControl* ReportSection::findControl(const QString& controlName) const
{
    // Case is ignored here, and the definition reader refuses two names in a section that differ
    // only in case, so in a parsed section at most one control matches.
    for (const ReportControl& c : controls) {
        if (c.name.compare(controlName, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

ReportControl& ReportSection::Control(const QString& controlName)
{
    // The cast only takes off the const that findControl adds: this method is not const and the
    // control lies in this section's own list. The caller gets the live control, so what it sets
    // shows in the next printing of the section.
    if (const ReportControl* c = findControl(controlName))
        return const_cast<ReportControl&>(*c);
    throw ReportError(QStringLiteral("The report section \"%1\" has no control \"%2\".").arg(name, controlName));
}

ReportControl& ReportSection::Control(int position)
{
    // Positions count from 1 in the order of the definition, so with three controls 1 to 3 are
    // valid and 0 and 4 throw.
    if (position < 1 || position > int(controls.size())) {
        throw ReportError(QStringLiteral("The report section \"%1\" has no control at position %2 (it has %3).")
                              .arg(name)
                              .arg(position)
                              .arg(controls.size()));
    }
    return controls[size_t(position - 1)];
}

const ReportControl* PrintedSection::control(const QString& controlName) const
{
    for (const ReportControl& c : controls) {
        if (c.name.compare(controlName, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

QList<const PrintedSection*> ReportDocument::printed() const
{
    // The pointers lead into the document's own pages. They hold only while the document lives and
    // its pages and sections are not changed.
    QList<const PrintedSection*> all;
    for (const ReportPage& p : pages)
        for (const PrintedSection& s : p.sections)
            all << &s;
    return all;
}

QStringList ReportDocument::sectionTrail() const
{
    // The marker stands between pages, not before the first or after the last. Two pages holding
    // Header and Detail, then Header, give "Header", "Detail", "--page--", "Header". A page
    // without sections adds no name, only its marker.
    QStringList trail;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0)
            trail << QStringLiteral("--page--");
        for (const PrintedSection& s : pages[i].sections)
            trail << s.name;
    }
    return trail;
}

// ---- The definition format

namespace {

// One line of the definition after splitting, before its meaning is checked. hasName tells an
// empty quoted name from none at all. Pairs keep the order of the line and may repeat a key; the
// readers apply them in turn, so the last one wins.
struct Statement {
    QString keyword;
    QString name;
    bool hasName = false;
    QList<QPair<QString, QString>> pairs;
};

// Splits one line into its keyword, an optional quoted name and key=value pairs.
bool tokenize(const QString& line, Statement& st, QString* why)
{
    // The one read position, shared by the three helpers below; each leaves it on the first
    // character it did not use.
    int i = 0;
    const int n = int(line.size());
    auto skipBlanks = [&] {
        while (i < n && line[i].isSpace())
            ++i;
    };
    // Called with i on the opening quote; on success i is just past the closing one. A doubled
    // quote stands for one quote and backslash-n for a line break, so "Say ""hi""\nBye" becomes
    // Say "hi" with Bye on the next line. A backslash before another character is kept as it is.
    // When the line ends first, *why is set and the line is refused.
    auto quoted = [&](QString& out) -> bool {
        ++i; // opening quote
        while (i < n) {
            const QChar c = line[i];
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && line[i + 1] == QLatin1Char('"')) {
                    out += QLatin1Char('"');
                    i += 2;
                    continue;
                }
                ++i;
                return true;
            }
            if (c == QLatin1Char('\\') && i + 1 < n && line[i + 1] == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                i += 2;
                continue;
            }
            out += c;
            ++i;
        }
        *why = QStringLiteral("a quoted text is not closed");
        return false;
    };
    // Stops at a blank, at "=" or at the end of the line, and leaves out empty when it starts on
    // one of these. The callers below use that to notice a missing key or value.
    auto word = [&](QString& out) {
        while (i < n && !line[i].isSpace() && line[i] != QLatin1Char('='))
            out += line[i++];
    };

    skipBlanks();
    word(st.keyword);
    skipBlanks();
    // A bare quoted text counts as the name only here, right after the keyword. Later on the line
    // it would be read as a key and refused for having no "=".
    if (i < n && line[i] == QLatin1Char('"')) {
        if (!quoted(st.name))
            return false;
        st.hasName = true;
    }
    while (true) {
        skipBlanks();
        if (i >= n)
            return true;
        QString key;
        word(key);
        // The "=" must touch the key: in "left =100" the word stops at the blank, and the line is
        // refused.
        if (key.isEmpty() || i >= n || line[i] != QLatin1Char('=')) {
            *why = key.isEmpty() ? QStringLiteral("a setting has no name")
                                 : QStringLiteral("\"%1\" is not followed by \"=\" and a value").arg(key);
            return false;
        }
        ++i; // '='
        QString value;
        if (i < n && line[i] == QLatin1Char('"')) {
            if (!quoted(value))
                return false;
        } else {
            word(value);
            // A bare value may not be empty, so "left= 100" is refused too. An empty value has to
            // be written as a pair of quotes, which takes the branch above.
            if (value.isEmpty()) {
                *why = QStringLiteral("\"%1\" has no value").arg(key);
                return false;
            }
        }
        // Keys are lowered here once, so the readers can compare them with plain lower-case
        // literals. Values keep their case.
        st.pairs.append({key.toLower(), value});
    }
}

// Accepts whole numbers from 0 to 1000000. The upper limit also keeps sums of margins and heights
// far from the range of int.
std::optional<int> twips(const QString& text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < 0 || v > 1000000)
        return std::nullopt;
    return v;
}

// Reads a colour as decimal, 0x hexadecimal or &H hexadecimal with an optional closing "&", from 0
// to 0xFFFFFF. "&HFF00&" loses its prefix and its last "&", and "FF00" gives 65280. The word
// "none" gives kReportNoColour only where the caller allows it.
std::optional<int32_t> colour(const QString& text, bool noneAllowed)
{
    const QString t = text.trimmed();
    if (noneAllowed && t.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return kReportNoColour;
    bool ok = false;
    qint64 v = -1;
    if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) {
        QString hex = t.mid(2);
        if (hex.endsWith(QLatin1Char('&')))
            hex.chop(1);
        v = hex.toLongLong(&ok, 16);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        v = t.mid(2).toLongLong(&ok, 16);
    } else {
        v = t.toLongLong(&ok, 10);
    }
    if (!ok || v < 0 || v > 0xFFFFFF)
        return std::nullopt;
    return int32_t(v);
}

// Returns no value for an unknown word, so that a misspelt setting is reported instead of being
// taken as false.
std::optional<bool> boolean(const QString& text)
{
    const QString t = text.toLower();
    if (t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("yes"))
        return true;
    if (t == QLatin1String("0") || t == QLatin1String("false") || t == QLatin1String("no"))
        return false;
    return std::nullopt;
}

// The definition read so far and the names it holds. Each statement's reader returns why the
// statement is refused, or an empty text.
struct DefinitionReader {
    ReportDefinition def;
    bool haveReport = false;
    // Set by the "page" statement; without one, the page setup keeps the defaults of
    // ReportDefinition.
    bool havePage = false;
    // Held in lower case, because sections are later looked up without regard to case.
    QSet<QString> sectionNames;
    QSet<QString> controlNames; // of the section being read

    QString statement(const Statement& st);
    QString report(const Statement& st);
    QString page(const Statement& st);
    QString section(const Statement& st);
    QString control(const Statement& st, const QString& kw);
};

// Sends a statement to its reader by keyword, in any case. Until "report" has been read every
// other keyword is refused, so the readers below can count on it having come first.
QString DefinitionReader::statement(const Statement& st)
{
    const QString kw = st.keyword.toLower();
    if (!haveReport && kw != QLatin1String("report"))
        return QStringLiteral("a report definition begins with \"report\", not \"%1\"").arg(st.keyword);
    if (kw == QLatin1String("report"))
        return report(st);
    if (kw == QLatin1String("page"))
        return page(st);
    if (kw == QLatin1String("section"))
        return section(st);
    if (kw == QLatin1String("text") || kw == QLatin1String("picture") || kw == QLatin1String("line"))
        return control(st, kw);
    return QStringLiteral("\"%1\" is not a statement of a report definition").arg(st.keyword);
}

// The title is optional and stays empty when no quoted name follows the keyword.
QString DefinitionReader::report(const Statement& st)
{
    if (haveReport)
        return QStringLiteral("\"report\" appears twice");
    if (!st.pairs.isEmpty())
        return QStringLiteral("\"report\" takes only its title");
    haveReport = true;
    def.title = st.name;
    return {};
}

QString DefinitionReader::page(const Statement& st)
{
    // The test on the sections also refuses a first "page" that comes after a section.
    if (havePage || !def.sections.empty())
        return QStringLiteral("\"page\" must come once, before the first section");
    havePage = true;
    ReportPageSetup& p = def.page;
    for (const auto& [key, value] : st.pairs) {
        const auto v = twips(value);
        if (!v)
            return QStringLiteral("page %1 \"%2\" is not a size in twips").arg(key, value);
        if (key == QLatin1String("width"))
            p.width = *v;
        else if (key == QLatin1String("height"))
            p.height = *v;
        else if (key == QLatin1String("left"))
            p.leftMargin = *v;
        else if (key == QLatin1String("top"))
            p.topMargin = *v;
        else if (key == QLatin1String("right"))
            p.rightMargin = *v;
        else if (key == QLatin1String("bottom"))
            p.bottomMargin = *v;
        else
            return QStringLiteral("the page has no setting \"%1\"").arg(key);
    }
    // Checked after all pairs are in, since the order of the settings on the line is free. The
    // margins must leave more than 0 twips each way: a width of 1000 with margins of 500 and 500
    // is refused.
    if (p.width <= p.leftMargin + p.rightMargin || p.height <= p.topMargin + p.bottomMargin)
        return QStringLiteral("the margins leave no room on the page");
    return {};
}

QString DefinitionReader::section(const Statement& st)
{
    if (!st.hasName || st.name.trimmed().isEmpty())
        return QStringLiteral("a section needs a quoted name");
    if (sectionNames.contains(st.name.toLower()))
        return QStringLiteral("the section \"%1\" is defined twice").arg(st.name);
    // The section is built aside and joins the definition only when its whole line is good.
    ReportSection s;
    s.name = st.name;
    bool haveHeight = false;
    for (const auto& [key, value] : st.pairs) {
        if (key != QLatin1String("height"))
            return QStringLiteral("a section has no setting \"%1\"").arg(key);
        const auto v = twips(value);
        if (!v)
            return QStringLiteral("section height \"%1\" is not a size in twips").arg(value);
        s.height = *v;
        haveHeight = true;
    }
    // Height has no default, because the layout moves down the page by it; an explicit 0 is
    // accepted.
    if (!haveHeight)
        return QStringLiteral("the section \"%1\" has no height").arg(st.name);
    sectionNames.insert(st.name.toLower());
    // Control names need to be unique only within their section, so each new section starts with
    // an empty set.
    controlNames.clear();
    def.sections.push_back(std::move(s));
    return {};
}

// One key=value of a control into c; why it is refused, or an empty text.
QString controlSetting(ReportControl& c, const QString& key, const QString& value)
{
    // Shared by the four position and size settings. The field is written only when the value is
    // good, and the reason names the key that failed.
    const auto size = [&](int& field) -> QString {
        const auto v = twips(value);
        if (!v)
            return QStringLiteral("%1 \"%2\" is not a size in twips").arg(key, value);
        field = *v;
        return {};
    };
    if (key == QLatin1String("left"))
        return size(c.left);
    if (key == QLatin1String("top"))
        return size(c.top);
    if (key == QLatin1String("width"))
        return size(c.width);
    if (key == QLatin1String("height"))
        return size(c.height);
    if (key == QLatin1String("value")) {
        // The value is kept as text, without conversion. A program may later put a number or a
        // date in its place, which ReportControl::text() then formats.
        c.value = value;
    } else if (key == QLatin1String("back") || key == QLatin1String("colour")) {
        // Only the background may be "none"; a text colour has to be a real colour.
        const auto col = colour(value, key == QLatin1String("back"));
        if (!col)
            return QStringLiteral("%1 \"%2\" is not a colour").arg(key, value);
        (key == QLatin1String("back") ? c.backColour : c.textColour) = *col;
    } else if (key == QLatin1String("size")) {
        bool num = false;
        const double pt = value.toDouble(&num);
        if (!num || pt < 1 || pt > 200)
            return QStringLiteral("font size \"%1\" is not between 1 and 200").arg(value);
        c.fontSize = pt;
    } else if (key == QLatin1String("style")) {
        bool num = false;
        // The field is written before the check. That does no harm, since a refused setting makes
        // control() drop the whole control.
        c.style = value.toInt(&num);
        if (!num || c.style < 0 || c.style > 1)
            return QStringLiteral("style \"%1\" is not 0 or 1").arg(value);
    } else if (key == QLatin1String("border") || key == QLatin1String("wrap")) {
        const auto b = boolean(value);
        if (!b)
            return QStringLiteral("%1 \"%2\" is not 0 or 1").arg(key, value);
        (key == QLatin1String("border") ? c.border : c.wrap) = *b;
    } else if (key == QLatin1String("align")) {
        const QString a = value.toLower();
        if (a == QLatin1String("left"))
            c.align = ReportAlign::Left;
        else if (a == QLatin1String("centre") || a == QLatin1String("center"))
            c.align = ReportAlign::Centre;
        else if (a == QLatin1String("right"))
            c.align = ReportAlign::Right;
        else
            return QStringLiteral("align \"%1\" is not left, centre or right").arg(value);
    } else {
        return QStringLiteral("a control has no setting \"%1\"").arg(key);
    }
    return {};
}

// Adds a control to the section read last. The settings are the same for all three kinds; the
// keyword only decides the kind.
QString DefinitionReader::control(const Statement& st, const QString& kw)
{
    if (def.sections.empty())
        return QStringLiteral("the control \"%1\" comes before any section").arg(st.name);
    if (!st.hasName || st.name.trimmed().isEmpty())
        return QStringLiteral("a control needs a quoted name");
    if (controlNames.contains(st.name.toLower()))
        return QStringLiteral("the control \"%1\" is defined twice in section \"%2\"")
            .arg(st.name, def.sections.back().name);
    ReportControl c;
    c.name = st.name;
    c.kind = kw == QLatin1String("text")      ? ReportControlKind::Text
             : kw == QLatin1String("picture") ? ReportControlKind::Picture
                                              : ReportControlKind::Line;
    for (const auto& [key, value] : st.pairs) {
        if (QString why = controlSetting(c, key, value); !why.isEmpty())
            return why;
    }
    controlNames.insert(st.name.toLower());
    def.sections.back().controls.push_back(std::move(c));
    return {};
}

} // namespace

// Reads line by line and stops at the first refused one, so a caller gets either a complete
// definition or none. error may be null and is written only on failure.
std::optional<ReportDefinition> ReportDefinition::parse(const QString& text, QString* error)
{
    DefinitionReader reader;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int ln = 0; ln < lines.size(); ++ln) {
        QString line = lines[ln];
        // The text is split at line feeds alone, so a file with CR LF line ends leaves a carriage
        // return here.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        // "#" starts a comment only as the first character that is not blank; further along it
        // belongs to the line's content.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        Statement st;
        QString why;
        const bool split = tokenize(line, st, &why);
        if (split)
            why = reader.statement(st);
        // Both failures end here: a line that cannot be split and a statement the reader refuses.
        // The index counts from 0, so 1 is added for the message.
        if (!split || !why.isEmpty()) {
            if (error)
                *error = QStringLiteral("line %1: %2").arg(ln + 1).arg(why);
            return std::nullopt;
        }
    }
    // Reached without "report" only when all lines were blank or comments, since any other first
    // statement has been refused above.
    if (!reader.haveReport) {
        if (error)
            *error = QStringLiteral("the text holds no report definition");
        return std::nullopt;
    }
    if (reader.def.sections.empty()) {
        if (error)
            *error = QStringLiteral("the report has no section");
        return std::nullopt;
    }
    return std::move(reader.def);
}

std::optional<ReportDefinition> ReportDefinition::load(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("The report definition %1 cannot be read: %2").arg(path, f.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = f.readAll();
    // A zero byte marks a binary file, or text in UTF-16, where plain Latin letters carry one
    // each. Testing the raw bytes gives a clearer message than a parse error would.
    if (bytes.contains('\0')) {
        if (error)
            *error = QStringLiteral("The report definition %1 is not a text file.").arg(path);
        return std::nullopt;
    }
    QString why;
    // The reason from parse goes to a local text first, so that it can be wrapped with the path.
    auto def = parse(QString::fromUtf8(bytes), &why);
    if (!def && error)
        *error = QStringLiteral("The report definition %1 is malformed: %2.").arg(path, why);
    return def;
}

// ---- Output

ReportOutput::~ReportOutput() = default;

namespace {

// Stands in while no output is installed: the report is dropped with a warning, and EndReport
// still has something to call.
class LoggingReportOutput final : public ReportOutput {
public:
    void present(const ReportDocument& document, const ReportOutputChoice&) override
    {
        qWarning().noquote() << "No report output installed; report not shown:" << document.title << "pages"
                             << document.pageCount();
    }
};

// Not owned: nothing here deletes it, so whoever installs an output must keep it alive until
// another one, or null, takes its place.
ReportOutput* installedOutput = nullptr;

} // namespace

ReportOutput& ReportOutput::instance()
{
    static LoggingReportOutput fallback;
    return installedOutput ? *installedOutput : fallback;
}

// Returns the output that was installed before, or null when the logging fallback was in use.
// Passing that result back restores the earlier state.
ReportOutput* ReportOutput::setInstance(ReportOutput* output)
{
    ReportOutput* before = installedOutput;
    installedOutput = output;
    return before;
}

// ---- The engine

bool ReportEngine::LoadReport(const QString& path)
{
    // All state of the previous report goes before the file is read, so a failed load leaves
    // nothing loaded and Section() throws. The handlers and the output choice are not touched and
    // carry over to the new report.
    loaded_ = false;
    ended_ = false;
    presented_ = false;
    definition_ = {};
    document_ = {};
    footerName_.clear();
    auto def = ReportDefinition::load(path, &lastError_);
    if (!def)
        return false;
    definition_ = std::move(*def);
    lastError_.clear();
    document_.title = definition_.title;
    document_.definitionPath = QFileInfo(path).absoluteFilePath();
    document_.page = definition_.page;
    // The first page is made here and not by breakPage(), so onNewPage does not run for it. A
    // header on page one has to be printed by the caller.
    document_.pages.emplace_back();
    cursor_ = definition_.page.topMargin;
    footerDone_ = false;
    pageHasBody_ = false;
    loaded_ = true;
    return true;
}

// A report stays loaded after it has ended or been cancelled, so its sections can still be
// reached; printing is stopped separately by ended_.
void ReportEngine::requireLoaded() const
{
    if (!loaded_)
        throw ReportError(QStringLiteral("No report definition is loaded."));
}

// The choice is only stored, and goes to the output when the report ends. It can therefore be set
// before or after loading.
void ReportEngine::SetOutput(int destination, int setting)
{
    output_.destination = destination;
    output_.setting = setting;
}

// Gives the live section of the definition, not a printed copy. Changes to it show in later
// printings and last until the next LoadReport.
ReportSection& ReportEngine::Section(const QString& name)
{
    requireLoaded();
    for (ReportSection& s : definition_.sections) {
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return s;
    }
    throw ReportError(QStringLiteral("The report definition has no section \"%1\".").arg(name));
}

ReportSection& ReportEngine::Section(int position)
{
    requireLoaded();
    if (position < 1 || position > SectionCount()) {
        throw ReportError(QStringLiteral("The report definition has no section at position %1 (it has %2).")
                              .arg(position)
                              .arg(SectionCount()));
    }
    return definition_.sections[size_t(position - 1)];
}

// The lowest point the body may reach. With a page height of 16838, a bottom margin of 567 and a
// footer of 400, the limit is 16838 - 567 - 400 = 15871. The footer's height is read anew each
// time, so a change to it counts from the next section on.
int ReportEngine::PageLimit() const
{
    int limit = definition_.page.height - definition_.page.bottomMargin;
    if (!footerName_.isEmpty()) {
        for (const ReportSection& s : definition_.sections) {
            if (s.name.compare(footerName_, Qt::CaseInsensitive) == 0)
                limit -= s.height;
        }
    }
    return limit;
}

void ReportEngine::SetPageFooter(const QString& name)
{
    // The lookup throws for an unknown name, so footerName_ always names a section of the
    // definition or is empty. LoadReport clears it, so it must be set again after each load.
    footerName_ = Section(name).name;
}

void ReportEngine::PrintSection(const QString& name)
{
    if (ended_)
        throw ReportError(QStringLiteral("The report has ended; the section \"%1\" cannot be printed.").arg(name));
    ReportSection& s = Section(name);
    // Takes the controls as they are now. Pages already laid out keep their values when the caller
    // fills the same section again for the next record.
    PrintedSection placed{s.name, 0, s.height, false, s.controls};
    if (!footerName_.isEmpty() && s.name.compare(footerName_, Qt::CaseInsensitive) == 0) {
        // The footer is placed up from the bottom margin and not at the cursor. It neither moves
        // the cursor nor causes a break, and may be printed at any time while its page is current.
        placed.top = definition_.page.height - definition_.page.bottomMargin - s.height;
        placed.footer = true;
        page().sections.push_back(std::move(placed));
        // Keeps breakPage() and EndReport() from asking for a second footer on this page.
        footerDone_ = true;
        return;
    }
    // A page break inside a header printed by NewPage would never end; such a section
    // overflows its page instead.
    if (pageHasBody_ && eventDepth_ == 0 && cursor_ + s.height > PageLimit()) {
        // A section that ends exactly on the limit stays: with a limit of 15871 and the cursor at
        // 15500, a height of 371 fits and 372 breaks. The fit is not tested again after the break,
        // so a section taller than a page is placed once and overflows. On a page with no body yet
        // there is no break, as it would only leave an empty page behind.
        breakPage();
        // The NewPage handler may have changed the section (it prints the header); take a
        // fresh copy of what is to be printed.
        ReportSection& again = Section(name);
        placed.controls = again.controls;
        placed.height = again.height;
    }
    // Read only now, because a break has reset the cursor and a header may have moved it down.
    placed.top = cursor_;
    cursor_ += placed.height;
    pageHasBody_ = true;
    page().sections.push_back(std::move(placed));
}

// Ends the current page and begins the next; used for automatic and requested breaks alike. The
// footer must come before the new page is added, or it would land on the wrong one.
void ReportEngine::breakPage()
{
    if (!footerName_.isEmpty() && !footerDone_ && onPrintFooter) {
        // While the depth is above 0, PrintSection does not break pages, so a handler's own
        // printing cannot start another break.
        ++eventDepth_;
        onPrintFooter();
        --eventDepth_;
    }
    document_.pages.emplace_back();
    // The cursor and flags are reset before the handler runs, since the header it prints already
    // moves them for the new page.
    cursor_ = definition_.page.topMargin;
    footerDone_ = false;
    pageHasBody_ = false;
    if (onNewPage) {
        ++eventDepth_;
        onNewPage();
        --eventDepth_;
    }
}

void ReportEngine::NewPage()
{
    requireLoaded();
    if (ended_)
        throw ReportError(QStringLiteral("The report has ended; no new page can begin."));
    breakPage();
}

// Does nothing when no report is loaded or it has already ended, so a report is presented at most
// once, and not at all after CancelReport.
void ReportEngine::EndReport()
{
    if (!loaded_ || ended_)
        return;
    // The last page sees no break, so its footer is asked for here.
    if (!footerName_.isEmpty() && !footerDone_ && onPrintFooter) {
        ++eventDepth_;
        onPrintFooter();
        --eventDepth_;
    }
    // Set before presenting, so the document can no longer be printed to while the output works on
    // it.
    ended_ = true;
    presented_ = true;
    // The output gets a reference to the engine's own document, which the next LoadReport empties.
    // An output that needs it for longer has to copy it.
    ReportOutput::instance().present(document_, output_);
}

void ReportEngine::CancelReport()
{
    // Further printing throws and EndReport returns at once. Only a new LoadReport makes the
    // engine usable for printing again.
    ended_ = true;
}

} // namespace vz
