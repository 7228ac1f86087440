// The text panes' resources: the menu of an embedded object's sizes and placements (popped up
// by a double click, a control-click or a held click on the selected object).

MENU 37 {
    title "Object";
    item "Natural Size#1500";
    item "Half Size#1501";
    item "Double Size#1502";
    separator;
    item "No Alignment#1508";
    item "Align Tops#1503";
    item "Align Centres#1504";
    item "Align Baselines#1505";
    separator;
    item "With Previous Character#1506";
    item "With Next Character#1507";
}
