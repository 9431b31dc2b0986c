#pragma once
#include "design/AppContext.h"

#include <QString>
#include <QWidget>
#include <optional>

class QVBoxLayout;
class CountdownBar;
class ErrorLine;
class NoteField;
class QAbstractButton;
class StyledButton;
class TokenLabel;

// The completion part of the kelve-it sheet: "Kelved!", the note as saved with "Edit message", the countdown bar
// and the seconds left, "Done". Editing rewrites the snapshot's description while it is still the newest one.
class KelveItCompletion : public QWidget {
    Q_OBJECT
public:
    KelveItCompletion(const AppContext& context, const QString& folder, QWidget* parent = nullptr);

    // "10s" … "1s", "0s".
    static QString secondsLabel(int tenths);

    // Shows the snapshot `hash` saved with `note` (the trimmed `typedNote`), playing the celebration when asked.
    void showSnapshot(const QString& typedNote, const QString& note, const QString& hash, bool celebrate);
    // A line under the note about the automatic publish that follows; empty hides it.
    void showPublishNote(const QString& sentence);
    QString publishNote() const;
    // Tenths of a second left on the countdown, out of `total`.
    void setRemaining(int tenths, int total);

    // The snapshot as it stands after any edit (full hash).
    QString snapshotHash() const { return m_snapshotHash; }
    bool isCelebrationVisible() const { return m_celebrationVisible; }
    bool isEditingMessage() const { return m_isEditingMessage; }
    QString editedMessage() const { return m_editedMessage; }
    void setEditedMessage(const QString& text);
    bool isAmending() const { return m_isAmending; }
    std::optional<QString> amendError() const { return m_amendError; }
    void startEditingMessage();
    void cancelEditingMessage();
    void saveEditedMessage();
    // The button Return clicks: "Done", none while the note is edited.
    QAbstractButton* defaultButton() const;
    // The button Escape clicks: "Done", or the edit's "Cancel" while the note is edited.
    QAbstractButton* escapeButton() const;

Q_SIGNALS:
    void stateChanged();
    void doneRequested();
    // An edit ended, saved or not.
    void amendEnded();

private:
    void buildNote(QVBoxLayout* column);
    class Celebration;
    void refresh();

    AppContext m_context;
    QString m_folder;
    QString m_committedNote; // the note as typed, then as last saved: what an edit is compared with
    QString m_editedMessage;
    QString m_snapshotHash;
    bool m_isEditingMessage = false;
    bool m_isAmending = false;
    bool m_settingMessage = false;
    bool m_celebrationVisible = false;
    std::optional<QString> m_amendError;

    Celebration* m_celebration = nullptr;
    QWidget* m_viewing = nullptr;
    TokenLabel* m_quote = nullptr;
    TokenLabel* m_publishNote = nullptr;
    QWidget* m_editing = nullptr;
    NoteField* m_amendField = nullptr;
    QWidget* m_savingRow = nullptr;
    QWidget* m_amendErrorHolder = nullptr;
    ErrorLine* m_amendErrorText = nullptr;
    CountdownBar* m_bar = nullptr;
    QWidget* m_viewingBar = nullptr;
    TokenLabel* m_seconds = nullptr;
    StyledButton* m_doneButton = nullptr;
    QWidget* m_editingBar = nullptr;
    StyledButton* m_saveButton = nullptr;
    StyledButton* m_cancelEditButton = nullptr;
};
