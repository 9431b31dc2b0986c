#pragma once
#include "design/TextField.h"
#include "projects/Project.h"

#include <QAbstractButton>
#include <QWidget>

class FocusRing;
class MotionValue;
class QLineEdit;

// Text without the spaces and tabs at either end (line breaks stay).
QString trimSpacesAndTabs(const QString& text);

// The inline field that takes a row's place while a project or a group is renamed: its symbol, the name field
// and a checkmark that commits. Return commits, Escape cancels; losing focus does neither.
class InlineRenameField : public TextField {
    Q_OBJECT
public:
    InlineRenameField(const QString& symbol, const QString& placeholder, const QString& text,
                      QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QAbstractButton* commitButton() const { return m_commit; }

Q_SIGNALS:
    void textEdited(const QString& text);
    void committed();
    void cancelled();

protected:
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void textChanged();

    QLineEdit* m_field;
    QAbstractButton* m_commit;
};

// The header of a group section: symbol, name, the number of projects while folded and a chevron that turns
// down while unfolded. Clicking it folds or unfolds the group.
class GroupHeader : public QAbstractButton {
    Q_OBJECT
public:
    GroupHeader(const ProjectGroup& group, int projectCount, QWidget* parent = nullptr);

    const ProjectGroup& group() const { return m_group; }
    // The number shown beside the name; empty while unfolded or when the group holds no project.
    QString countText() const;
    bool isDropTarget() const { return m_dropTarget; }
    void setDropTarget(bool dropTarget);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {80, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ProjectGroup m_group;
    int m_projectCount;
    bool m_dropTarget = false;
    MotionValue* m_turn;
    MotionValue* m_highlight;
    FocusRing* m_focusRing;
};
