#pragma once
#include <QObject>

class AdvanceConfigPanelController;
class ConfigPanelController;
class ImageDitherPanelController;
class ImagePanelController;
class MainWindow;
class MainWindowController;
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

private:
    void bindToolButtons();
};
