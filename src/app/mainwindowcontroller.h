#pragma once
#include <QObject>
#include <QString>

class CentralWindowController;
class Document;
class LeftPanelController;
class MachineController;
class MainWindow;
class MV_QCheckBox;
class MV_QToolButton;
class TopPanelController;

// Root of the controller tree: creates the controllers of the other subsystems and holds the
// theme word ("White" or "Black").
class MainWindowController : public QObject
{
    Q_OBJECT
public:
    explicit MainWindowController(MainWindow *parent);

    QString themeSelection;
    MainWindow *mainWindow = nullptr;
    CentralWindowController *centralWindowController = nullptr;
    TopPanelController *topPanelController = nullptr;
    LeftPanelController *leftPanelController = nullptr;
    MachineController *machineController = nullptr;

    // Sets the program-wide item colour for the theme word; other words leave it unchanged.
    static void setThemeColor(const QString &theme);
    // The theme of the word in `themeSelection` for a new document: the whole window the first
    // time the word is applied, else only the document's own widgets and canvas (restyling
    // the whole window costs a few hundred milliseconds). Other words change nothing.
    void applyThemeToNewDocument(Document *document);

signals:
    void mainThemeStateChanged(QString theme);

public slots:
    // Theme (mainwindowcontroller_theme.cpp).
    void setButtonShadow(MV_QToolButton *button);
    void setTextButtonShadow(MV_QToolButton *button);
    void setCheckBoxColor(MV_QCheckBox *button);
    void saveThemeSelection(QString theme);
    void readThemeSelection();
    void themeSelectionChanged(QString theme);

private:
    void connectActions();
    // The word the whole window was last styled for.
    QString appliedTheme;
};
