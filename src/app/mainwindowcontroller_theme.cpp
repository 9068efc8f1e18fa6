// The theme word, its file and the application of the light and dark themes to the window.
#include "app/mainwindowcontroller.h"

#include "model/themeitemcolor.h"
#include "platform/workingdir.h"
#include "widgets/mv_qcheckbox.h"
#include "widgets/mv_qtoolbutton.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace {
QString themeFilePath()
{
    return platform::settingsFilePath("theme_selection.txt");
}
} // namespace

void MainWindowController::readThemeSelection()
{
    QFile file(themeFilePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    QString word;
    in >> word;
    file.close();
    qDebug() << "Read theme selection: " << word;
    themeSelection = word;
    emit mainThemeStateChanged(word);
}

void MainWindowController::saveThemeSelection(QString theme)
{
    QSaveFile file(themeFilePath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        QTextStream out(&file);
        out << theme;
        out.flush();
        if (out.status() == QTextStream::Ok)
            file.commit();
        else
            file.cancelWriting();
    }
    readThemeSelection();
}

void MainWindowController::setThemeColor(const QString &theme)
{
    qDebug() << "setThemeColor::Theme" << theme;
    if (theme == QLatin1String("White"))
        themeItemColor = QColor(255, 255, 255);
    else if (theme == QLatin1String("Black"))
        themeItemColor = QColor(13, 12, 12);
}

void MainWindowController::themeSelectionChanged(QString theme)
{
    qDebug() << "MainWindowController::ThemeChanged ->" << theme;
    themeSelection = theme;
    setThemeColor(theme);
}

void MainWindowController::setButtonShadow(MV_QToolButton *)
{
}

void MainWindowController::setTextButtonShadow(MV_QToolButton *)
{
}

void MainWindowController::setCheckBoxColor(MV_QCheckBox *)
{
}
