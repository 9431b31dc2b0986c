#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VimboKelve"));
    QApplication::setOrganizationDomain(QStringLiteral("vimbokelve.org"));
    QApplication::setDesktopFileName(QStringLiteral("org.vimbokelve.VimboKelve"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("VimboKelve"));
    window.resize(1300, 750);
    window.show();
    return QApplication::exec();
}
