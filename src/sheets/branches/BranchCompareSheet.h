#pragma once
#include "design/AppContext.h"
#include "design/DiffSheet.h"
#include "git/GitRecords.h"

// Everything that changed during an idea: from where it left the main line to the idea's own branch, or, for an
// idea that was kept, what its merge brought onto the main line. Only reads.
class BranchCompareSheet : public DiffSheet {
    Q_OBJECT
public:
    BranchCompareSheet(const AppContext& context, CommitEntry entry, QString folder, QWidget* parent = nullptr);

    QString ideaName() const { return m_ideaName; }
    // "Kept", "Active" or empty when the entry neither started nor kept an idea.
    QString badgeText() const { return m_badgeText; }

protected:
    void loadChanges() override;

private:
    AppContext m_context;
    CommitEntry m_entry;
    QString m_folder;
    QString m_ideaName;
    QString m_badgeText;
};
