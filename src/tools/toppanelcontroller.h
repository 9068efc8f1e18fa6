#pragma once
#include <QList>
#include <QObject>

class AdvanceConfigPanelController;
class ConfigPanelController;
class ImageDitherPanelController;
class ImagePanelController;
class MainWindow;
class MainWindowController;
class MV_QToolButton;
class QAction;
class QWidget;
class TextPanelController;
class TopPanel;
class VectorPanelController;

// Controller behind the top tool panel: creates the design-tool and configuration controllers and
// binds the tool buttons to the menu actions.
class TopPanelController : public QObject
{
    Q_OBJECT
public:
    explicit TopPanelController(MainWindowController *parent);

    MainWindowController *mainWindowController = nullptr;
    TopPanel *topPanel = nullptr;
    MainWindow *mainWindow = nullptr;
    ImagePanelController *imagePanelController = nullptr;
    ImageDitherPanelController *imageDitherPanelController = nullptr;
    VectorPanelController *vectorPanelController = nullptr;
    TextPanelController *textPanelController = nullptr;
    ConfigPanelController *configPanelController = nullptr;
    AdvanceConfigPanelController *advanceConfigPanelController = nullptr;

    // A tool button of a frame (or of the configuration page) and the menu action it is bound to:
    // a click on the button triggers the action, and the button shows the action's tip,
    // checkability, checked and enabled state.
    struct ToolBinding
    {
        const char *buttonName;
        MV_QToolButton *button;
        QAction *action;
    };
    QList<ToolBinding> toolBindings() const;

private:
    void bindToolButtons();
};
