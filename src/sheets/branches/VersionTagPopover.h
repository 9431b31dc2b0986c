#pragma once
#include "design/AppContext.h"
#include "design/ErrorLine.h"
#include "design/TokenLabel.h"
#include "git/GitRecords.h"
#include "projects/Project.h"
#include "sheets/branches/BranchSheetParts.h"

#include <QFrame>
#include <optional>


// The small panel a version mark on the timeline opens: its name, date and message, and renaming or removing
// it. A frameless popup; after a successful rename or removal it asks for a full reload, emits dismissed() and
// closes. The timeline opens it with popup(anchor).
class VersionTagPopover : public QFrame {
    Q_OBJECT
public:
    enum class Face { details, rename, confirmRemoval };

    VersionTagPopover(AppContext& context, Project project, VersionTag tag, QWidget* parent = nullptr);

    // Shows the popover below `anchor` (a widget of the timeline), or above it when the screen has no room.
    void popup(QWidget* anchor);

    Face face() const { return m_face; }
    const VersionTag& tag() const { return m_tag; }
    bool isLoading() const { return m_isLoading; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    // What the new name becomes (empty when it has no letter or digit).
    QString cleanedName() const;
    bool canRename() const;

    void beginRenaming();
    void cancelRenaming();
    void renameTag();
    void askToRemove();
    void removeTag();

    // A message is shown unless it is missing, empty or the one made without a note ("Version: …").
    static bool showsMessage(const std::optional<QString>& message);
    static const QString renameFailurePrefix;
    static const QString removeFailurePrefix;
    // The old name stayed because it couldn't be removed: the new name and the old name.
    static QString keptBothSentence(const QString& newName, const QString& oldName);

Q_SIGNALS:
    void dismissed();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void setFace(Face face);
    void refresh();
    void finishSuccessfully();
    QWidget* buildDetails();
    QWidget* buildRename();
    QWidget* buildConfirm();

    AppContext& m_context;
    Project m_project;
    VersionTag m_tag;
    Face m_face = Face::details;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;

    QList<QWidget*> m_faces;
    ErrorLine* m_detailsError = nullptr;
    ErrorLine* m_renameError = nullptr;
    BranchSheet::LineField* m_newName = nullptr;
    QWidget* m_preview = nullptr;
    TokenLabel* m_previewText = nullptr;
    StyledButton* m_rename = nullptr;
    TokenLabel* m_renameAction = nullptr;
    TokenLabel* m_removeAction = nullptr;
};
