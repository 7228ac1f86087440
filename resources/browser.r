// The outline browser's row icons: topics, pages by kind and state, the alias badge, the
// shown-page and current-entry markers and the disclosure triangles with their pressed forms.

cicn 410 { png "icons/browser/410.png"; }
cicn 411 { png "icons/browser/411.png"; }
cicn 412 { png "icons/browser/412.png"; }
cicn 413 { png "icons/browser/413.png"; }
cicn 414 { png "icons/browser/414.png"; }
cicn 420 { png "icons/browser/420.png"; }
cicn 421 { png "icons/browser/421.png"; }
cicn 422 { png "icons/browser/422.png"; }
cicn 423 { png "icons/browser/423.png"; }
cicn 424 { png "icons/browser/424.png"; }
cicn 425 { png "icons/browser/425.png"; }
cicn 426 { png "icons/browser/426.png"; }
cicn 427 { png "icons/browser/427.png"; }
cicn 428 { png "icons/browser/428.png"; }
cicn 429 { png "icons/browser/429.png"; }
cicn 430 { png "icons/browser/430.png"; }
cicn 431 { png "icons/browser/431.png"; }
cicn 433 { png "icons/browser/433.png"; }
cicn 440 { png "icons/browser/440.png"; }
cicn 2101 { png "icons/browser/2101.png"; }
cicn 2102 { png "icons/browser/2102.png"; }
cicn 2130 { png "icons/browser/2130.png"; }
cicn 2131 { png "icons/browser/2131.png"; }
cicn 2132 { png "icons/browser/2132.png"; }
cicn 2133 { png "icons/browser/2133.png"; }
cicn 2134 { png "icons/browser/2134.png"; }
cicn 2140 { png "icons/browser/2140.png"; }
cicn 2141 { png "icons/browser/2141.png"; }
cicn 2142 { png "icons/browser/2142.png"; }
cicn 2143 { png "icons/browser/2143.png"; }
cicn 2144 { png "icons/browser/2144.png"; }
