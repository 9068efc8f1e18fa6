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
#include <QStringList>
#include <QUrl>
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
    // Without a left panel controller there is no page: only the camera slots work.
    explicit UtilitiesPanelController(LeftPanelController *parent = nullptr);
    ~UtilitiesPanelController() override;

    void setupConnections();
    // The pattern, circular and distribute buttons of the canvas overlay.
    void connectSelectionUtilities(Graphics_SelectionUtilitiesWidget *widget);
    // The utilities page's "Camera" button opens the camera, its "Remove" button stitches the
    // saved frames.
    void connectCameraButtons(QAbstractButton *cameraBtn, QAbstractButton *removeOverlay);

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
    // The camera (utilitiespanelcontroller_camera.cpp): the stream reader, made by the first
    // showCameraPopup; the newest picture; the number of the next saved frame.
    VideoCapture *videoCapture = nullptr;
    QImage lastFrame;
    static int capturedFrameIndex;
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
    // One transfer of the feed into `feed`; a redirect starts the next one. `visited` holds the
    // addresses the feed was asked from so far.
    void requestFeed(const QUrl &url, QSaveFile *feed, const QStringList &visited);
    void sendBinFile();
    // Removes the saved frames, restarts their numbering and opens the camera's stream of the
    // machine in hostID.txt (once).
    void showCameraPopup();
    void updateVideoLabel(QImage frame);
    // Saves the newest picture as the next numbered frame.
    void captureFrame();
    // Hands the saved frames, in frame-number order, to the stitching script.
    void processCapturedFrames();
    void discardCameraWidget();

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
