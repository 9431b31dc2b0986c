#pragma once
#include "design/AppContext.h"
#include "projects/Project.h"
#include "sheets/cloud/BackupState.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;
class ErrorLine;
class PlainButton;
class QPlainTextEdit;
class StyledButton;
class TokenLabel;

// The content of the backup sheet's project-description card: the offer to have the AI write a README, the
// progress while it writes, the editor with "Re-generate" and "Save", and the failures. The sheet draws the
// card around it and decides when it shows (BackupReadme::shouldOffer).
class BackupReadmeCard : public QWidget {
    Q_OBJECT
public:
    BackupReadmeCard(const AppContext& context, const Project& project, BackupStateModel* model,
                     QWidget* parent = nullptr);

    // The buttons' actions.
    void generate();
    void save();
    void skip();

private:
    void buildEditing(QVBoxLayout* column);
    void buildProgressRows(QVBoxLayout* column);
    void refresh();

    AppContext m_context;
    Project m_project;
    QPointer<BackupStateModel> m_model;
    bool m_isSaving = false;

    QWidget* m_editorState;
    QPlainTextEdit* m_editor;
    PlainButton* m_regenerate;
    StyledButton* m_save;
    ErrorLine* m_editorError;
    QWidget* m_generatingRow;
    QWidget* m_errorRow;
    ErrorLine* m_error;
    QWidget* m_offerRow;
};
