#pragma once
// Controller of the utilities page of the left panel: the linear and circular patterns with their
// previews, the fly-cut switch, the update check and the firmware file converter. It also gives
// the canvas's selection utilities overlay its pattern and distribute actions.
#include "leftpanel/patterngeometry.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class CheckUpdateGB;
class CircularGroupBox;
class Graphics_SelectionUtilitiesWidget;
class LeftPanelController;
class LinearGroupBox;
class MV_DrawingItem;
class MV_PlotObject;
class MV_QGraphicsScene;
class QAbstractButton;
class QComboBox;
class QGraphicsItem;
class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;
class UtilitiesHeaderWidget;
class VideoCapture;

class UtilitiesPanelController : public QObject
{
    Q_OBJECT
public:
    explicit UtilitiesPanelController(LeftPanelController *parent);
    ~UtilitiesPanelController() override;

    void setupConnections();
    // The pattern, circular and distribute buttons of the canvas overlay.
    void connectSelectionUtilities(Graphics_SelectionUtilitiesWidget *widget);

    LeftPanelController *leftPanelController = nullptr;
    UtilitiesHeaderWidget *utilitiesPage = nullptr;
    LinearGroupBox *linearGroupBox = nullptr;
    CircularGroupBox *circularGroupBox = nullptr;
    CheckUpdateGB *checkUpdateGB = nullptr;
    std::unique_ptr<LinearPatternSettings> linearSettings;
    std::unique_ptr<CircularPatternSettings> circularSettings;
    // The selection taken when a circular "OK" is clicked.
    QList<QGraphicsItem *> patternSources;
    // The previews: plain scene items, outside the undo stack and above the design. They
    // belong to the scene they were shown in and go with it.
    QPointer<MV_DrawingItem> circularPreviewItem;
    QList<QPointer<MV_PlotObject>> linearPreviewItems;
    // The camera's stream reader (the camera view is not part of this page).
    VideoCapture *videoCapture = nullptr;
    QImage lastFrame;
    QGraphicsItem *previousItem = nullptr;
    Graphics_SelectionUtilitiesWidget *selectionUtilities = nullptr;
    // Where the update feed is stored and the firmware files are converted.
    QString dataFolder;

public slots:
    void updateCircularPattern();
    void updateLinearPattern();
    void previewCircularPattern();
    void previewLinearPattern();
    void discardCircularPatterns();
    void discardLinearPatterns();
    void setFlycutPreview(int state);
    void removePreviousItem();
    // Update check and firmware file.
    void checkForUpdates();
    void checkUpdateVersions();
    void downloadUpdateFeed();
    void sendBinFile();

private slots:
    void onUtilitiesPatternBtnClicked(QAbstractButton *button);
    void addLinearPattern();
    void addCircularPatterns();
    void circleDistanceChanged();
    void circleEndPositionChanged();
    // The feed download's end: the feed replaces updates.json only when it arrived whole.
    void onDownloadFinished(QNetworkReply *reply, QSaveFile *feed);
    // The canvas overlay's linear pattern box.
    void previewOverlayPattern();
    void addOverlayPattern();
    void closeOverlayPattern();

private:
    MV_QGraphicsScene *currentScene() const;
    // Builds the linear preview for the current selection from linearSettings.
    void buildLinearPreview();
    // Turns the linear preview into objects of the document and hides its sources.
    void commitLinearPattern();
    // Reads the overlay's box into linearSettings.
    void readOverlaySettings();
    // Writes a coupled step or end text unless the exchange has run its two round trips.
    void writeCoupledText(QComboBox *box, const QString &text);

    QNetworkAccessManager *network = nullptr;
    // Coupled writes in progress (nested through the boxes' change signals).
    int couplingDepth = 0;
};
