#pragma once
#include "design/AppContext.h"
#include "design/DiffSheet.h"
#include "git/GitRecords.h"

class TermText;

// What one snapshot changed: its note, date and file count above the diff against its parent. Only reads.
class PeekSheet : public DiffSheet {
    Q_OBJECT
public:
    PeekSheet(const AppContext& context, CommitEntry entry, QString folder, QWidget* parent = nullptr);

    TermText* title() const { return m_title; }
    QWidget* header() const { return m_header; }
    // The date line: the date, and the file count when there is one.
    QString detailsText() const;

    // The file count as the header writes it: "1 file changed", "3 files changed".
    static QString filesChangedText(int count);

protected:
    void loadChanges() override;

private:
    AppContext m_context;
    CommitEntry m_entry;
    QString m_folder;
    QWidget* m_header;
    TermText* m_title;
    QList<QLabel*> m_details;
};
