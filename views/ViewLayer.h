// Connects the view layer to the framework below it: the services the application, the
// directors and the switchboard ask of windows, the desktop and views.
#pragma once

// Installs the view services and the switchboard's hooks (before the application makes its
// services, so that it makes the desktop, the clipboard director with its window and the
// window placer of this layer).
void InstallViewLayer();

// Installs what documents ask of this layer (window titles and focus, printers, print panes);
// part of InstallViewLayer.
void InstallDocumentServices();
