#pragma once
#include "design/DiffBody.h"
#include "design/SheetFrame.h"
#include "git/GitRecords.h"
#include "projects/Term.h"

class QVBoxLayout;

// A read-only sheet whose column ends with a diff body above the "Done" row. The body is loaded the first time the
// sheet shows, unless it was filled before (pictures of the sheet).
class DiffSheet : public SheetFrame {
    Q_OBJECT
public:
    DiffBody* body() const { return m_body; }

protected:
    using SheetFrame::SheetFrame;

    // Ends `column` with `body`, which takes the height left, and the "Done" row.
    void addBody(QVBoxLayout* column, DiffBody* body);
    // Starts filling the body; runs once.
    virtual void loadChanges() = 0;
    // Shows why the changes could not be loaded.
    void showLoadError(const QString& sentence);
    void showEvent(QShowEvent* event) override;

private:
    DiffBody* m_body = nullptr;
    bool m_started = false;
};
