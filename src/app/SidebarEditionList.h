#pragma once
#include "git/GitRecords.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class FocusRing;
class FolderWatcher;

// One Edition under the open project's sidebar row: its status symbol and name, tinted while it is the one in the
// folder, dimmed while archived. Clicking it asks for a switch; only rows of other Editions show the hand cursor.
class EditionRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit EditionRow(const Edition& edition, QWidget* parent = nullptr);

    const Edition& edition() const { return m_edition; }
    // The status symbol ("hammer.fill", "checkmark.seal.fill", "archivebox.fill").
    QString symbol() const;
    // 0.55 for an archived Edition, else 1.
    qreal opacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {40, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Edition m_edition;
    FocusRing* m_focusRing;
};

// The Editions of the open project under its sidebar row: those in use first, then the archived ones, each group
// in the watcher's order. Shown only while the row is the open project's and the watcher holds two or more
// Editions; rebuilt whenever the watcher's Editions change.
class SidebarEditionList : public QWidget {
    Q_OBJECT
public:
    SidebarEditionList(FolderWatcher* watcher, const QString& folder, bool indented, QWidget* parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return m_active; }
    // The leading inset of the rows: 22 inside a group section, else 10.
    int leadingInset() const;
    const QString& folder() const { return m_folder; }
    // The rows as they are shown, top to bottom.
    QList<EditionRow*> rows() const;

Q_SIGNALS:
    void switchRequested(const Edition& edition, const QString& folder);

private:
    void refresh();

    QPointer<FolderWatcher> m_watcher;
    QString m_folder;
    bool m_indented;
    bool m_active = false;
    std::optional<QList<Edition>> m_shown;
};

// Switches `folder` to `branch` with the watcher paused around it; the pause ends whatever happens, and a full
// reload follows only a switch that worked. Gives the sentence to show when the switch failed, which ends with
// stillOnSentence (%1: the Edition's name) once the folder is back where it stood.
extern const QString stillOnSentence;
QCoro::Task<std::optional<QString>> switchEditionPaused(QPointer<FolderWatcher> watcher, QString branch,
                                                        QString folder);
