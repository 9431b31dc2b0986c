#pragma once
#include "design/AppContext.h"
#include "projects/Project.h"
#include "sheets/cloud/BackupState.h"

#include <QAbstractButton>
#include <QPointer>
#include <qcoro/qcorotask.h>
#include <QWidget>

class Alert;
class ErrorLine;
class SymbolView;
class TokenLabel;

// One of the two choices of who can see the repository: a symbol and a text centred on a rounded rectangle,
// filled with the accent while chosen, outlined otherwise.
class VisibilityOption : public QAbstractButton {
    Q_OBJECT
public:
    VisibilityOption(const QString& symbol, const QString& text, QWidget* parent = nullptr);
    void setChosen(bool chosen);
    bool isChosen() const { return m_chosen; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString m_symbol;
    bool m_chosen = false;
    bool m_keyboardFocus = false;
};

// The content of the backup sheet's visibility card: who can see the GitHub repository, and the switch between
// "Only you" and "Anyone can view". Making it public asks first, naming the files the private-key scan flags.
class BackupVisibilityCard : public QWidget {
    Q_OBJECT
public:
    BackupVisibilityCard(const AppContext& context, const Project& project, BackupStateModel* model,
                         QWidget* parent = nullptr);

    // The options' actions.
    void chooseOnlyYou();
    void chooseAnyone();
    // The question before making the repository public; `flagged` are the files the scan flagged, `checked`
    // whether the scan ran.
    Alert* openMakePublicConfirm(const QStringList& flagged, bool checked);
    // That question, not yet open, and its informative text.
    static Alert* createMakePublicAlert(const QStringList& flagged, bool checked, QWidget* parent);
    static QString makePublicMessage(const QStringList& flagged, bool checked);

    // Sets the repository's privacy on GitHub; failures end in visibilityError. Runs to its end when the sheet
    // closes meanwhile.
    static QCoro::Task<> setVisibility(Project project, QString token, bool isPrivate,
                                       QPointer<BackupStateModel> model);

private:
    void refresh();

    AppContext m_context;
    Project m_project;
    QPointer<BackupStateModel> m_model;
    bool m_isCheckingFiles = false;

    SymbolView* m_symbol;
    QWidget* m_spinner;
    TokenLabel* m_sentence;
    ErrorLine* m_error;
    VisibilityOption* m_onlyYou;
    VisibilityOption* m_anyone;
};
