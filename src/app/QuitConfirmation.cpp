#include "app/QuitConfirmation.h"

#include "design/Alert.h"
#include "design/StyledButton.h"

namespace QuitConfirmation {

QString messageText()
{
    return QStringLiteral("You have unkelved work");
}

QString informativeText(int count)
{
    return QStringLiteral("You have unsaved changes in %1 project%2. Your files are safe, but you might want to "
                          "kelve your work before quitting.")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

Alert* createAlert(int count, QWidget* parent)
{
    auto* alert = new Alert(parent);
    alert->setObjectName(QStringLiteral("quitConfirmation"));
    alert->setSymbol(QStringLiteral("exclamationmark.triangle.fill"), Palette::warning);
    alert->setWindowTitle(QStringLiteral("VimboKelve"));
    alert->setText(messageText());
    alert->setInformativeText(informativeText(count));
    StyledButton* quit = alert->addButton(QStringLiteral("Quit Anyway"), Alert::Role::accept);
    quit->setObjectName(QStringLiteral("quitAnyway"));
    StyledButton* cancel = alert->addButton(QStringLiteral("Cancel"), Alert::Role::reject);
    cancel->setObjectName(QStringLiteral("cancel"));
    alert->setDefaultButton(quit);
    alert->setEscapeButton(cancel);
    return alert;
}

bool isQuitAnyway(const Alert& alert)
{
    const QAbstractButton* clicked = alert.clickedButton();
    return clicked != nullptr && clicked->objectName() == QLatin1String("quitAnyway");
}

} // namespace QuitConfirmation
