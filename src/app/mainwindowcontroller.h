#pragma once
#include <QObject>
#include <QPointer>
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
    // Before the program closes: what is typed and not yet settled counts, then every document
    // with unsaved changes and every open configuration page with changes not applied is asked
    // about. False when the user cancels (or a save fails): the program stays.
    bool mayClose();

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
    // A theme action's word: stored and applied as themeSelectionChanged applies it, the menu
    // and the documents' own widgets at once, the window's sheet, the panels and the drawings in
    // the turns after.
    void themeChosen(const QString &theme);
    // Whether a theme chosen is still being applied.
    bool themeBeingApplied() const { return m_themeTurns; }

private:
    void connectActions();
    // Takes `theme` as the one chosen (one being applied a part per turn gives way) and its
    // colours; whether it is a theme and there is a window to wear it (`light` then says which).
    bool takeTheme(const QString &theme, bool &light);
    // The theme being applied a part per turn, while it is.
    QPointer<QObject> m_themeTurns;
    // The word the whole window was last styled for.
    QString appliedTheme;
};
