#!/usr/bin/python3
"""A notification server for the private test bus.

Answers org.freedesktop.Notifications and appends one JSON line per call to the file named by
VK_NOTIFY_LOG. A test can also make the server emit ActionInvoked / NotificationClosed through the
org.vimbokelve.TestNotifications interface, as if the user had clicked a notification."""
import json
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

IFACE = "org.freedesktop.Notifications"
CONTROL = "org.vimbokelve.TestNotifications"
PATH = "/org/freedesktop/Notifications"


def plain(value):
    """D-Bus values as JSON values; byte arrays become lists of numbers."""
    if isinstance(value, (dbus.Boolean, bool)):
        return bool(value)
    if isinstance(value, (dbus.Byte,)):
        return int(value)
    if isinstance(value, (dbus.Int16, dbus.Int32, dbus.Int64, dbus.UInt16, dbus.UInt32, dbus.UInt64, int)):
        return int(value)
    if isinstance(value, (dbus.Double, float)):
        return float(value)
    if isinstance(value, (dbus.String, dbus.ObjectPath, dbus.Signature, str)):
        return str(value)
    if isinstance(value, (dbus.ByteArray, bytes)):
        return list(bytes(value))
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [plain(v) for v in value]
    return str(value)


class Server(dbus.service.Object):
    def __init__(self, bus, log_path):
        super().__init__(bus, PATH)
        self.driver = bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
        self.log_path = log_path
        self.next_id = 1

    def record(self, entry, sender):
        entry["sender"] = str(sender)
        try:
            entry["pid"] = int(self.driver.GetConnectionUnixProcessID(sender, dbus_interface="org.freedesktop.DBus"))
        except dbus.DBusException:
            entry["pid"] = 0
        with open(self.log_path, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry, ensure_ascii=False) + "\n")
            f.flush()

    @dbus.service.method(IFACE, in_signature="susssasa{sv}i", out_signature="u", sender_keyword="sender")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout, sender=None):
        if replaces_id:
            nid = int(replaces_id)
        else:
            nid = self.next_id
            self.next_id += 1
        self.record({
            "method": "Notify",
            "app_name": str(app_name),
            "replaces_id": int(replaces_id),
            "app_icon": str(app_icon),
            "summary": str(summary),
            "body": str(body),
            "actions": plain(actions),
            "hints": plain(hints),
            "expire_timeout": int(expire_timeout),
            "id": nid,
        }, sender)
        return dbus.UInt32(nid)

    @dbus.service.method(IFACE, in_signature="u", out_signature="", sender_keyword="sender")
    def CloseNotification(self, nid, sender=None):
        self.record({"method": "CloseNotification", "id": int(nid)}, sender)
        self.NotificationClosed(nid, dbus.UInt32(3))

    @dbus.service.method(IFACE, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return dbus.Array(["body", "body-markup", "actions", "persistence"], signature="s")

    @dbus.service.method(IFACE, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("vk-test-notifications", "VimboKelve tests", "1.0", "1.2")

    @dbus.service.signal(IFACE, signature="uu")
    def NotificationClosed(self, nid, reason):
        pass

    @dbus.service.signal(IFACE, signature="us")
    def ActionInvoked(self, nid, action_key):
        pass

    @dbus.service.method(CONTROL, in_signature="us", out_signature="")
    def InvokeAction(self, nid, action_key):
        self.ActionInvoked(nid, action_key)

    @dbus.service.method(CONTROL, in_signature="uu", out_signature="")
    def Close(self, nid, reason):
        self.NotificationClosed(nid, reason)


def main():
    log_path = os.environ.get("VK_NOTIFY_LOG")
    if not log_path:
        print("notify-server: VK_NOTIFY_LOG is not set", file=sys.stderr)
        return 2
    open(log_path, "a").close()
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(IFACE, bus, do_not_queue=True)
    server = Server(bus, log_path)
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    loop.run()
    del name, server
    return 0


if __name__ == "__main__":
    sys.exit(main())
