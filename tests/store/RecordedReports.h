#pragma once

// The report output replaced by a recording one while a test runs, for the saved-settings
// dialog's report previews.

#include "platform/reports/ReportEngine.h"

#include <QStringList>

namespace vz::test {

class RecordedReports {
protected:
    RecordedReports() { previousOutput = ReportOutput::setInstance(&output); }
    ~RecordedReports() { ReportOutput::setInstance(previousOutput); }

    // The text of `control` in each section named `section` of the last report presented.
    QStringList printed(const QString& section, const QString& control) const
    {
        QStringList values;
        if (output.presented.empty())
            return values;
        for (const PrintedSection* s : output.presented.back().document.printed())
            if (s->name == section)
                values << s->control(control)->text();
        return values;
    }

    RecordingReportOutput output;
    ReportOutput* previousOutput = nullptr;
};

}  // namespace vz::test
