/*
 * Replaces the row, label, button and screen interfaces with objects that keep their state in
 * public fields, so a test can prepare a screen, hand it to the parameter logic and look at the
 * result. The screen owns its rows, labels and buttons and gives out raw pointers into them, so
 * the two vectors must keep their size while such a pointer is in use.
 */
#pragma once

// A parameter screen in plain C++ for the logic tests: rows with text, list, colour (every
// colour taken is kept), Tag, enabled and visible flags; labels; the read and write buttons.

#include "params/ParameterScreen.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace vz::test {

// The drop field decides between two modes: with kDropButtonNever the row holds free text, with
// another value its text is the chosen entry of list. Both states are kept side by side, so a
// change of mode loses neither.
class FakeCombo : public ParamComboBox {
public:
    QString Text() const override { return numeric() ? text : (index >= 0 ? list.value(index) : QString()); }
    // In list mode the text just selects a matching entry, the first one among duplicates; a text
    // that is not in the list leaves the selection as it was.
    void setText(const QString& t) override
    {
        if (numeric())
            text = t;
        else if (list.contains(t))
            index = int(list.indexOf(t));
    }
    int ListIndex() const override { return numeric() ? -1 : index; }
    // -1 means no selection. With three entries, -1 to 2 are accepted, while 3 returns false and
    // keeps the old index.
    bool setListIndex(int i) override
    {
        if (i < -1 || i >= list.size())
            return false;
        index = i;
        return true;
    }
    int ListCount() const override { return int(list.size()); }
    // The index goes back to -1 with the list, since an old one could point past the new entries.
    // Free text stays.
    void Clear() override
    {
        list.clear();
        index = -1;
    }
    void AddItem(const QString& entry) override { list.append(entry); }
    int ShowDropButtonWhen() const override { return drop; }
    void setShowDropButtonWhen(int when) override { drop = when; }
    uint32_t BackColor() const override { return colours.isEmpty() ? kRowNotRead : colours.back(); }
    void setBackColor(uint32_t colour) override { colours.append(colour); }
    QString Tag() const override { return tag; }
    void setTag(const QString& t) override { tag = t; }
    bool Enabled() const override { return enabled; }
    void setEnabled(bool e) override { enabled = e; }
    bool Visible() const override { return visible; }
    void setVisible(bool v) override { visible = v; }
    bool Locked() const override { return locked; }
    std::optional<QString> ShownText() const override { return shown; }

    bool numeric() const { return drop == kDropButtonNever; }

    QString text;
    QStringList list;
    int index = -1;
    int drop = kDropButtonNever;
    QList<uint32_t> colours;
    QString tag = kTagFalse;
    bool enabled = true;
    bool visible = true;
    bool locked = false;
    std::optional<QString> shown;  // what the row showed as the program's own; none: not kept
};

class FakeLabel : public ParamLabel {
public:
    QString Caption() const override { return caption; }
    void setCaption(const QString& c) override { caption = c; }
    bool Visible() const override { return visible; }
    void setVisible(bool v) override { visible = v; }
    QString caption;
    bool visible = true;
};

class FakeButton : public ParamButton {
public:
    bool Enabled() const override { return enabled; }
    void setEnabled(bool e) override { enabled = e; }
    bool enabled = true;
};

class FakeScreen : public ParameterScreen {
public:
    explicit FakeScreen(int rowCount, QString caption = QStringLiteral("Quick Start"))
        : rows(size_t(rowCount))
        , labels(size_t(rowCount))
        , title(std::move(caption))
    {
    }

    // An index out of range gives null here, whereas row() below does not check its index.
    ParamComboBox* cboParameter(int i) override { return i >= 0 && i < int(rows.size()) ? &rows[size_t(i)] : nullptr; }
    ParamLabel* labParameter(int i) override { return i >= 0 && i < int(labels.size()) ? &labels[size_t(i)] : nullptr; }
    ParamButton* cmdFunction(int i) override { return i >= 0 && i < 2 ? &buttons[i] : nullptr; }
    QString Caption() const override { return title; }
    bool Visible() const override { return shown; }
    std::optional<int32_t> glFirstDevId() const override { return firstDevId; }
    void cmdFunction_Click(int i) override
    {
        if (events)
            events->append(QStringLiteral("%1 cmdFunction_Click %2").arg(title).arg(i));
    }
    // uses is back at 0 once every beginUse has met its endUse.
    void beginUse() override { ++uses; }
    void endUse() override { --uses; }

    FakeCombo& row(int i) { return rows[size_t(i)]; }

    std::vector<FakeCombo> rows;
    std::vector<FakeLabel> labels;
    FakeButton buttons[2];
    QString title;
    bool shown = true;
    std::optional<int32_t> firstDevId;
    int uses = 0;
    QStringList* events = nullptr;  // where the button presses are recorded, when set
};

}  // namespace vz::test
