/*
 * Checks the program's built-in pictures, fonts and main QML file, and the helper that finds this
 * computer's IPv4 address. The name lists in the unnamed namespace are the test data: a slot
 * ending in _data turns names into rows, and the slot of the same name without that ending runs
 * once per row. Themed lists are crossed with both theme folders, while full paths are taken as
 * they stand. Resource set-up runs in initTestCase, before the first lookup of a ":/" path.
 */
#include "app/appfonts.h"
#include "platform/localaddress.h"
#include "testregistry.h"

#include <QFile>
#include <QFontDatabase>
#include <QHostAddress>
#include <QIcon>
#include <QImage>
#include <QTest>

namespace {
// Every picture the program names, by folder; the themed folders exist in both themes.
const QStringList topPanel{
    "menuNormalIcon.png", "menuHoverIcon.png", "newPlotIcon.png", "openIcon.png", "addImagesIcon.png",
    "addSVGIcon.png", "addDXFIcon.png", "drawLineIcon.png", "drawRectIcon.png", "drawEllipseIcon.png",
    "drawPolygonIcon.png", "drawPenIcon.png", "drawTextIcon.png", "configIcon.png", "addSortIcon.png",
    "advanceIcon.png", "imageAdjustmentsIcon.png", "imageInvertIcon.png", "imageTrimIcon.png",
    "imageCropIcon.png", "imageEraseIcon.png", "imageDitherIcon.png", "imageVectorIcon.png", "restoreIcon.png",
    "vectorFillStrokeIcon.png", "vectorUniteIcon.png", "vectorSubtractIcon.png", "vectorIntersectIcon.png",
    "vectorExcludeIcon.png", "vectorBoundaryIcon.png", "vectorSimplifyIcon.png", "vectorOffsetIcon.png",
    "vectorNestingIcon.png", "textBoldIcon.png", "textItalicIcon.png", "textUnderlineIcon.png",
    "textStrikeoutIcon.png", "textOverlineIcon.png", "textSuperscriptIcon.png", "textSubscriptIcon.png",
    "textAllUpperCaseIcon.png", "textAllLowerCaseIcon.png", "textSmallCapsIcon.png",
    "textCapitalizeEachWordIcon.png", "textMixedCaseIcon.png", "textLeftAlignIcon.png",
    "textCenterAlignIcon.png", "textRightAlignIcon.png", "textJustifyAlignIcon.png", "textToImageIcon.png",
    "textToVectorIcon.png", "imageSourceRadioBtn_UncheckedIcon.png", "imageSourceRadioBtn_CheckedIcon.png"};
// All of these are SVG, so loading them through QImage also needs Qt's SVG image plugin at run
// time.
const QStringList leftPanel{"uncheckedIcon.svg", "checkedIcon.svg", "addToLib.svg", "downloadIcon.svg",
                            "deleteIcon.svg", "vectorType.svg"};
// Each name becomes one path per theme. A picture found in one theme only belongs in the list of
// full paths below, or its row for the other theme fails.
const QStringList graphicsWidgets{
    "eyeShownIcon.png", "eyeHiddenIcon.png", "lockClosedIcon.png", "lockOpenedIcon.png",
    "showViewOptionsIcon.png", "hideViewOptionsIcon.png", "zoomAllIcon.png", "zoomSelectionIcon.png",
    "zoomWindowIcon.png", "machineFrameIcon.png", "machineRunIcon.png", "machineSendHWIcon.png",
    "vantrelBasicRendering.png", "vantrelPlusRendering.png", "vantrelProRendering.png",
    "machineConnectIcon.png", "machineRefreshIcon.png", "machineDeviceManagerIcon.png",
    "machineDisconnectIcon.png", "machineKeypadSpeedIcon.png", "machineXBtnIcon.png", "machineYBtnIcon.png",
    "machineZBtnIcon.png", "machineLeftIcon.png", "machineRightIcon.png", "machineUpIcon.png",
    "machineDownIcon.png", "machineHomeIcon.png", "machine1mmIcon.png", "machine10mmIcon.png",
    "machine100mmIcon.png", "resetPositionIcon.png", "resetTransformIcon.png", "rotateRightIcon.png",
    "rotateLeftIcon.png", "flipHorizontalIcon.png", "flipVerticalIcon.png", "alignCenterIcon.png",
    "alignVCenterIcon.png", "alignHCenterIcon.png", "alignTopIcon.png", "alignBottomIcon.png",
    "alignLeftIcon.png", "alignRightIcon.png", "expandedPropertiesIcon.png", "propertiesSaveIcon.png",
    "propertiesDeleteIcon.png"};
const QStringList single{
    ":/App_Icon.svg", ":/VanTrel_icon.png", ":/VanTrel_icon_L.png", ":/busy_indicator.gif",
    ":/material_blue.png", ":/run_b.png", ":/stop_b.png", ":/tick_blue.png",
    ":/splashScreen_dark/splashBG.png", ":/splashScreen_dark/logoVersionIcon.png",
    ":/splashScreen_dark/fromMorvikIcon.png", ":/topPanel_dark/dropdownArrow.svg",
    ":/graphicsWidgets_dark/runFrameBorder.png", ":/graphicsWidgets_dark/closeIcon.svg",
    ":/graphicsWidgets_dark/previewIcon.svg", ":/graphicsWidgets_dark/wifiIcon.svg",
    ":/graphicsWidgets_dark/downArrowIcon.svg", ":/graphicsWidgets_light/previewIcon_hover.svg",
    ":/graphicsWidgets_light/wifiIcon_hover.svg", ":/graphicsWidgets_light/machineBulbBtnIcon.png",
    ":/graphicsWidgets_light/machineCompressorBtnIcon.png", ":/graphicsWidgets_light/machineExhaustBtnIcon.png",
    ":/graphicsWidgets_light/machineZaxisBtnIcon.png", ":/graphicsWidgets_light/frameBtn_0.png",
    ":/graphicsWidgets_light/frameBtn_1.png", ":/graphicsWidgets_light/runBtn_0.png",
    ":/graphicsWidgets_light/runBtn_1.png", ":/graphicsWidgets_light/errror_MsgIcon.png",
    ":/graphicsWidgets_light/success_MsgIcon.png", ":/graphicsWidgets_light/info_MsgIcon.png",
    ":/graphicsWidgets_light/wifiProgress_MsgIcon.png"};
// Named by widgets that are never shown, and deliberately absent.
const QStringList absent{":pause_b.png", ":eye_b.png", ":eyeh_b.png",
                         ":locku_b.png", ":lock_b.png", ":/graphicsWidgets_dark/progressBarBorder.png"};
} // namespace

class TestResources : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { initApplicationResources(); }

    // Makes one row per picture, so a bad picture fails under its own name and the rest are still
    // checked. "openIcon.png" gives the rows "topPanel_dark/openIcon.png" and
    // "topPanel_light/openIcon.png", with ":/" in front in the path column.
    void everyPictureLoads_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *theme : {"dark", "light"}) {
            for (const QString &f : topPanel)
                QTest::newRow(qPrintable(QString("topPanel_%1/%2").arg(theme, f)))
                    << QString(":/topPanel_%1/%2").arg(theme, f);
            for (const QString &f : leftPanel)
                QTest::newRow(qPrintable(QString("leftPanel_%1/%2").arg(theme, f)))
                    << QString(":/leftPanel_%1/%2").arg(theme, f);
            for (const QString &f : graphicsWidgets)
                QTest::newRow(qPrintable(QString("graphicsWidgets_%1/%2").arg(theme, f)))
                    << QString(":/graphicsWidgets_%1/%2").arg(theme, f);
        }
        for (const QString &p : single)
            QTest::newRow(qPrintable(p)) << p;
    }

    void everyPictureLoads()
    {
        QFETCH(QString, path);
        // Tested apart from loading, because QImage is null both for a missing file and for one it
        // can't decode.
        QVERIFY2(QFile::exists(path), qPrintable(path));
        const QImage image(path);
        // Must come before the pixel scan: a null image has no pixel at (0, 0) to compare with.
        QVERIFY2(!image.isNull(), qPrintable(path));
        // Pictures are drawn, not blank: some pixel differs from the first one.
        const QRgb first = image.pixel(0, 0);
        bool drawn = false;
        // Both loop conditions test the flag, so the scan ends at the first differing pixel. Only
        // a picture of one flat colour is read to the end, and it then fails.
        for (int y = 0; y < image.height() && !drawn; ++y)
            for (int x = 0; x < image.width() && !drawn; ++x)
                drawn = image.pixel(x, y) != first;
        QVERIFY2(drawn, qPrintable(path));
    }

    void sizesThatLayoutsRelyOn()
    {
        // A missing picture would give a size of 0 by 0 and fail as well. The 540 by 320 here is
        // also the size of the background label that the splash test expects.
        QCOMPARE(QImage(":/splashScreen_dark/splashBG.png").size(), QSize(540, 320));
        QCOMPARE(QImage(":/topPanel_dark/newPlotIcon.png").size(), QSize(56, 48));
        QCOMPARE(QImage(":/topPanel_light/advanceIcon.png").size(), QSize(170, 32));
        QCOMPARE(QImage(":/graphicsWidgets_dark/machineDisconnectIcon.png").size(), QSize(114, 26));
        // Only a least width is required here, so this picture may grow without breaking the test.
        QVERIFY(QImage(":/graphicsWidgets_dark/vantrelProRendering.png").width() >= 240);
    }

    // The labels drawn inside the Preview and Wi-Fi pictures keep clear of the rounded right end,
    // as Qt draws them with the fonts of this computer.
    void wideLabelsKeepClearOfTheEnd_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *path : {":/graphicsWidgets_dark/previewIcon.svg", ":/graphicsWidgets_light/previewIcon_hover.svg",
                                 ":/graphicsWidgets_dark/wifiIcon.svg", ":/graphicsWidgets_light/wifiIcon_hover.svg"})
            QTest::newRow(path) << QString(path);
    }
    void wideLabelsKeepClearOfTheEnd()
    {
        QFETCH(QString, path);
        const int height = 24;
        // The two kinds of picture differ in width, and the path tells which one a row holds.
        const int width = path.contains("preview") ? 72 : 68;
        const QImage image = QIcon(path).pixmap(QSize(width, height)).toImage().convertToFormat(QImage::Format_ARGB32);
        // The scan below counts in these pixels, so its limits would mean nothing for a pixmap of
        // another size.
        QCOMPARE(image.size(), QSize(width, height));
        // The label is the light text; the rounded end begins a radius before the right edge.
        int rightmost = 0;
        // Leaves out the top and bottom six rows and the first 24 columns, so for a Preview
        // picture it reads rows 6 to 17 and columns 24 to 71.
        for (int y = 6; y < height - 6; ++y)
            for (int x = height; x < width; ++x) {
                const QRgb p = image.pixel(x, y);
                // A pixel counts as label when it is more than half opaque and bright in all three
                // channels, so faint edge pixels are passed over.
                if (qAlpha(p) > 128 && qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200)
                    rightmost = qMax(rightmost, x);
            }
        // The scan starts at column 24, so 0 can only mean that no label pixel was found. Without
        // this check a picture with no text would pass the next one.
        QVERIFY(rightmost > 0);
        // The last column allowed is 66 for a Preview picture and 62 for a Wi-Fi one.
        QVERIFY2(rightmost <= width - 6, qPrintable(QString("label reaches x=%1 of %2").arg(rightmost).arg(width)));
    }

    void absentOnPurpose()
    {
        // Adding one of these pictures to the resources fails here, so its name must then move to
        // a list of pictures that load.
        for (const QString &p : absent)
            QVERIFY2(!QFile::exists(p), qPrintable(p));
    }

    void fontsRegister()
    {
        QCOMPARE(registerApplicationFonts(), 2);
        // The count alone doesn't show that the right fonts came in, so the family names are
        // looked up too.
        QVERIFY(QFontDatabase().families().contains("Montserrat"));
        QVERIFY(QFontDatabase().families().contains("Inter"));
        QVERIFY(QFile::exists(":/main.qml"));
    }

    void localAddressIsAnIPv4OrEmpty()
    {
        const QString address = platform::localIPv4Address();
        // An empty answer is valid, since a computer may have no network address.
        if (address.isEmpty())
            return;
        QHostAddress host;
        QVERIFY(host.setAddress(address));
        // QHostAddress also parses IPv6 text, so a successful parse isn't enough.
        QCOMPARE(host.protocol(), QAbstractSocket::IPv4Protocol);
        QVERIFY(!host.isLoopback());
        QVERIFY(platform::firstIPv4Address({}).isEmpty());
    }
};

VT_REGISTER_TEST(TestResources);
#include "tst_resources.moc"
