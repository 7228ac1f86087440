// The side panel's width limits and the page area it must leave beside it, shared by the
// document window's sizing rules and the divider's drag.
#pragma once

// The narrowest page area the panel, a zoom or a divider drag leaves.
constexpr short kMinPageAreaWidth = 250;
constexpr short kMinPanelWidth = 155;
constexpr short kMaxPanelWidth = 500;
