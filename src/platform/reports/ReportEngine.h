#pragma once

// The report engine: a report definition (our own text format, below) of named sections that
// hold text, picture and line controls; the program sets the controls' values, colours and
// sizes and prints sections one after the other down the page. Printing keeps a vertical
// cursor in twips; a section that does not fit above the page limit starts a new page. The
// page-footer section sits at the foot of each page. Two events reach the owner on the calling
// thread, inside the print calls: PrintFooter when a page's footer is due (before a new page
// and at the end of the report) and NewPage when a page after the first begins.
//
// What is printed is kept as a document (pages of placed section copies). EndReport hands it to
// the installed ReportOutput: the program's preview, printer and PDF writer
// (ReportEnginePreview.h), or a recording in tests.
//
// Definition format ("vrd"), one statement per line, "#" starts a comment line:
//
//   report "Set-up report"
//   page width=11906 height=16838 left=720 top=720 right=720 bottom=720
//   section "PageHeader" height=1900
//   text "date" left=8000 top=100 width=2400 height=300 size=9 align=right value=""
//   picture "logo" left=0 top=0 width=3000 height=1000
//   line "rule" left=0 top=1850 width=10466 height=0 colour=&H00808080&
//
// "report" comes first; "page" is optional (A4 with half-inch margins); controls belong to the
// section above them. Sizes are twips (1/1440 inch), left and top relative to the section and
// the left margin. Control keys: left, top, width, height, value, back (colour or "none"),
// colour (text or line colour), size (font points), style (0 regular, 1 bold), border and wrap
// (0/1), align (left, centre, right). Colours are 0x00BBGGRR: decimal, &H...& or 0x....
// Quoted texts double a quote to hold one; "\n" in a quoted text is a line break.
//
// The two Boolean settings of a control: the first (border) draws a frame around it, the
// second (wrap) lets its text break into lines at line breaks and word ends within its
// height; without it the text is one line cut at the control's width. The style setting is
// the font weight. Names are found ignoring letter case.

#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vz {

// A section or control that the definition lacks, or a report used before it was loaded.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    QString text() const { return text_; }
    // The error number the status texts carry ("item not found in the collection").
    static constexpr int kErrNotFound = 3265;

private:
    QString text_;
};

enum class ReportControlKind { Text, Picture, Line };
enum class ReportAlign { Left, Centre, Right };

inline constexpr int32_t kReportNoColour = -1;

struct ReportControl {
    ReportControlKind kind = ReportControlKind::Text;
    QString name;
    QVariant value;                 // a text, number or date; for a picture the file's full path
    int32_t backColour = kReportNoColour;
    int32_t textColour = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    double fontSize = 9.0;
    int style = 0;                  // 0 regular, 1 bold
    bool border = false;            // first Boolean setting
    bool wrap = false;              // second Boolean setting
    ReportAlign align = ReportAlign::Left;

    QString Name() const { return name; }
    // The value as the page shows it: dates in the locale's short form, numbers in general form.
    QString text() const;
};

class ReportSection {
public:
    QString name;
    int height = 0;
    std::vector<ReportControl> controls;

    QString Name() const { return name; }
    int ControlCount() const { return int(controls.size()); }
    // By name (letter case ignored) or 1-based position; ReportError when there is none.
    ReportControl& Control(const QString& controlName);
    ReportControl& Control(int position);
    const ReportControl* findControl(const QString& controlName) const;
};

struct ReportPageSetup {
    int width = 11906;   // A4
    int height = 16838;
    int leftMargin = 720;
    int topMargin = 720;
    int rightMargin = 720;
    int bottomMargin = 720;
};

struct ReportDefinition {
    QString title;
    ReportPageSetup page;
    std::vector<ReportSection> sections;

    // Parses a definition; nothing, with "line N: reason" in *error, when it is malformed.
    static std::optional<ReportDefinition> parse(const QString& text, QString* error);
    // Reads and parses a file; the error names the file.
    static std::optional<ReportDefinition> load(const QString& path, QString* error);
};

// A section as it was printed: a copy of its controls at that moment, at its place on the page.
struct PrintedSection {
    QString name;
    int top = 0;        // twips from the top of the page
    int height = 0;
    bool footer = false;
    std::vector<ReportControl> controls;

    const ReportControl* control(const QString& controlName) const;
};

struct ReportPage {
    std::vector<PrintedSection> sections;
};

struct ReportDocument {
    QString title;
    QString definitionPath;
    ReportPageSetup page;
    std::vector<ReportPage> pages;

    int pageCount() const { return int(pages.size()); }
    // Every printed section in order, across pages.
    QList<const PrintedSection*> printed() const;
    // The names of the printed sections in order; a new page shows as "--page--".
    QStringList sectionTrail() const;
};

// Where EndReport sends a finished report. Destination 1 is the screen (a preview window),
// 2 the printer (through the printer dialog), 3 a PDF file (outputFile). The second setting is
// the preview's first zoom: 1 the whole page, 2 the page width.
struct ReportOutputChoice {
    int destination = 1;
    int setting = 2;
    QString outputFile;
};

class ReportOutput {
public:
    virtual ~ReportOutput();
    virtual void present(const ReportDocument& document, const ReportOutputChoice& choice) = 0;

    // The installed output, or one that logs that no output is installed.
    static ReportOutput& instance();
    // Installs an output (not owned; nullptr puts the fallback back); returns the one before.
    static ReportOutput* setInstance(ReportOutput* output);
};

// Keeps every report presented, for tests.
class RecordingReportOutput final : public ReportOutput {
public:
    struct Presented {
        ReportDocument document;
        ReportOutputChoice choice;
    };
    void present(const ReportDocument& document, const ReportOutputChoice& choice) override
    {
        presented.push_back({document, choice});
    }
    std::vector<Presented> presented;
};

class ReportEngine {
public:
    ReportEngine() = default;
    ReportEngine(const ReportEngine&) = delete;
    ReportEngine& operator=(const ReportEngine&) = delete;

    // Loads a definition file; true when loaded. A failed load leaves no definition and
    // lastError() says why.
    bool LoadReport(const QString& path);
    bool loaded() const { return loaded_; }
    QString lastError() const { return lastError_; }

    void SetOutput(int destination, int setting);
    void setOutputSetting(int setting) { output_.setting = setting; }
    void setOutputFile(const QString& path) { output_.outputFile = path; }
    const ReportOutputChoice& output() const { return output_; }

    int SectionCount() const { return int(definition_.sections.size()); }
    // By name (letter case ignored) or 1-based position; ReportError when there is none.
    ReportSection& Section(const QString& name);
    ReportSection& Section(int position);

    // Prints a section at the cursor, which moves past it; a section that would end below the
    // page limit goes to a new page first (unless the page is still empty). The page-footer
    // section goes to the foot of the current page and leaves the cursor.
    void PrintSection(const QString& name);
    // Names the page-footer section (ReportError when there is none of that name).
    void SetPageFooter(const QString& name);
    // The cursor: twips from the top of the page.
    int CurrentY() const { return cursor_; }
    // Where the usable part of the page ends: above the bottom margin and the footer.
    int PageLimit() const;
    // Ends the page (its footer first) and begins the next one (NewPage).
    void NewPage();
    // Prints the last page's footer and hands the document to the output. Once only.
    void EndReport();
    // Ends the report without its last footer and without handing it to the output: a
    // report that failed half-way is not shown as if it were whole.
    void CancelReport();
    bool ended() const { return ended_; }
    bool presented() const { return presented_; }

    const ReportDocument& document() const { return document_; }

    // The events, called on the calling thread inside PrintSection, NewPage and EndReport.
    std::function<void()> onNewPage;
    std::function<void()> onPrintFooter;

private:
    void requireLoaded() const;
    void breakPage();
    ReportPage& page() { return document_.pages.back(); }

    ReportDefinition definition_;
    ReportDocument document_;
    ReportOutputChoice output_;
    QString lastError_;
    QString footerName_;
    int cursor_ = 0;
    bool loaded_ = false;
    bool ended_ = false;
    bool presented_ = false;
    bool footerDone_ = false;    // the current page has its footer
    bool pageHasBody_ = false;   // something but the footer is on the current page
    int eventDepth_ = 0;         // inside a NewPage or PrintFooter handler
};

} // namespace vz
