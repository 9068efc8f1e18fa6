import QtQuick 2.15

// The WiFi file transfer page; its content is filled in with the transfer backend.
Item {
    width: 640
    height: 480
}
