#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Qor :: Ferolux2");
    window.resize(950, 600);
    window.show();
    return application.exec();
}
