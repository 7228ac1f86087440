// Pictures in media panes, through the picture player.
#include "textpanes/MediaPicture.h"

#include "platform/pictures/pictures.h"

void DrawMediaPicture(PicHandle picture, const Rect& destination)
{
    if (picture)
        DrawPicture(picture, &destination);
}
