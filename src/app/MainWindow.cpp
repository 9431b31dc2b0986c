/*
 * Sets up the main window and reports its showing, painting and closing to the rest of the
 * application through two signals and a handler.
 */
#include "app/MainWindow.h"

#include <QCloseEvent>
#include <QShowEvent>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("VimboKelve"));
    setMinimumSize(smallestSize);
    resize(firstSize);
    setCentralWidget(new QWidget(this));
}

bool MainWindow::event(QEvent* event)
{
    const bool frame = event->type() == QEvent::UpdateRequest;
    const bool handled = QMainWindow::event(event);
    // Emitted after the base class has handled the request, so the painting is done by then.
    if (frame)
        Q_EMIT framePainted();
    return handled;
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, not from the application's own show().
    if (!event->spontaneous())
        Q_EMIT shown();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_closeHandler && !m_closeHandler()) {
        event->ignore();
        return;
    }
    event->accept();
}
