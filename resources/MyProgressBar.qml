import QtQuick 2.12
import QtQuick.Controls 2.12
import QtGraphicalEffects 1.0

// A slider drawn as a progress bar with its value as text at the right.
Slider {
    id: control
    from: 0
    to: 360
    value: to / 2
    // Shows the progress only; the user does not drag it.
    enabled: false

    property string text: " %"
    property bool textShowValue: true
    property string textFontFamily: "Segoe UI"
    property int textSize: 10
    property color textColor: "#000000"

    background: Rectangle {
        implicitWidth: 150
        width: control.width
        height: control.height
        radius: 5
        color: "#f2f2f2"
        layer.enabled: true
        layer.effect: DropShadow {
            transparentBorder: true
            horizontalOffset: 1
            verticalOffset: 1
            radius: 5
            samples: 10
            color: "#e5e5e5"
            opacity: 0.10
        }

        Rectangle {
            width: control.visualPosition * parent.width
            height: parent.height
            radius: 5
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: "#109EEF" }
                GradientStop { position: 0.5; color: "#5590CF" }
                GradientStop { position: 1.0; color: "#1E3F5E" }
            }
        }
    }

    handle: Item {}

    Text {
        anchors.right: parent.right
        anchors.rightMargin: 30
        anchors.verticalCenter: parent.verticalCenter
        width: 35
        height: 15
        font.pointSize: 8
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: control.textShowValue ? Math.floor(control.value) + control.text : control.text
        color: Math.floor(control.value) >= 0.94 * control.to ? "#1FF68B" : "#000000"
    }
}
