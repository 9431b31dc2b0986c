#pragma once
#include "design/RoundedBanner.h"
#include "design/SymbolButton.h"

class StyledButton;
class TokenLabel;

// "You're now on …" after the checked-out version changed, on the Edition tint, with a dismiss button.
class BranchSwitchBannerView : public RoundedBanner {
    Q_OBJECT
public:
    explicit BranchSwitchBannerView(const QString& message, QWidget* parent = nullptr);
    void setMessage(const QString& message);
    QString message() const;
    SymbolButton* dismissButton() const { return m_dismiss; }

Q_SIGNALS:
    void dismissClicked();

private:
    TokenLabel* m_message;
    SymbolButton* m_dismiss;
};

// The last share to the cloud failed: "Sharing needs attention", the stored reason, "Fix this" and dismiss.
class BackupErrorBannerView : public RoundedBanner {
    Q_OBJECT
public:
    explicit BackupErrorBannerView(const QString& message, QWidget* parent = nullptr);
    void setMessage(const QString& message);
    QString message() const;
    StyledButton* fixButton() const { return m_fix; }
    SymbolButton* dismissButton() const { return m_dismiss; }

Q_SIGNALS:
    void fixClicked();
    void dismissClicked();

private:
    TokenLabel* m_message;
    StyledButton* m_fix;
    SymbolButton* m_dismiss;
};
