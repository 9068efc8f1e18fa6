/*
 * Builds the image menu: one helper makes each action, adds it to the menu and returns it, so the
 * order of the calls is the order of the entries. The pointers are kept in members, through which
 * other code, such as the dithering controller, reads an action's state and triggers it.
 */
#include "tools/imagemenu.h"

#include "widgets/mv_qaction.h"

ImageMenu::ImageMenu(const QString &title, QWidget *parent)
    : QMenu(title, parent)
{
    auto make = [this](const QString &text, const QString &tip, const QString &name,
                       const QString &shortcut, const QString &icon, bool checkable) {
        auto *action = new MV_QAction(text, tip, name, shortcut, this,
                                      QIcon(":topPanel_dark/" + icon), checkable);
        addAction(action);
        return action;
    };
    imageAdjustmentsAction = make("&Adjust Images", "Adjust Brightness, Contrast ... ",
                                  "imageAdjustmentsAction", QString(), "imageAdjustmentsIcon.png", true);
    imageInvertAction = make("&Invert Images", "Invert black and white pixels", "imageInvertAction",
                             QString(), "imageInvertIcon.png", false);
    imageTrimAction = make("&Trim Images", "Remove white pixels near the border", "imageTrimAction",
                           QString(), "imageTrimIcon.png", false);
    imageCropAction = make("&Crop Image", "Crop part of image", "imageCropAction", QString(),
                           "imageCropIcon.png", true);
    imageEraseAction = make("&Erase Image", "Erase part of image", "imageEraseAction", QString(),
                            "imageEraseIcon.png", true);
    // Has to stay checkable: the dithering controller shows or hides its box by isChecked(), and
    // closes the box by triggering the action once more.
    imageDitheringAction = make("&Dither Image", QString(), "imageDitheringAction", QString(),
                                "imageDitherIcon.png", true);
    // The only entry here with a shortcut; the others pass an empty string.
    imageTraceAction = make("&Trace images", "Create vector / trace of the images", "imageTraceAction",
                            "Ctrl+T", "imageVectorIcon.png", false);
    imageRestoreAction = make("&Restore images", "Restore the selected images", "imageRestoreAction",
                              QString(), "restoreIcon.png", false);
}
