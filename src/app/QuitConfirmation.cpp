#include "app/QuitConfirmation.h"

#include <QMessageBox>
#include <QPushButton>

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

QMessageBox* createAlert(int count, QWidget* parent)
{
    auto* alert = new QMessageBox(parent);
    alert->setObjectName(QStringLiteral("quitConfirmation"));
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowTitle(QStringLiteral("VimboKelve"));
    alert->setTextFormat(Qt::PlainText);
    alert->setText(messageText());
    alert->setInformativeText(informativeText(count));
    QPushButton* quit = alert->addButton(QStringLiteral("Quit Anyway"), QMessageBox::AcceptRole);
    quit->setObjectName(QStringLiteral("quitAnyway"));
    QPushButton* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    alert->setDefaultButton(quit);
    alert->setEscapeButton(cancel);
    return alert;
}

bool isQuitAnyway(const QMessageBox& alert)
{
    const QAbstractButton* clicked = alert.clickedButton();
    return clicked != nullptr && clicked->objectName() == QLatin1String("quitAnyway");
}

} // namespace QuitConfirmation
