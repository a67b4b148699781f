#pragma once

// The main window's progress bar in its status bar: shown at a value of a maximum, moved on,
// hidden.

namespace vz {

class ProgressBarView {
public:
    virtual ~ProgressBarView() = default;
    virtual void showProgressBar(int value, int max) = 0;
    virtual void setProgressValue(int value) = 0;
    virtual void hideProgressBar() = 0;
};

} // namespace vz
