#pragma once

#include "store/DataContext.h"

#include <QPointer>

namespace tanvo {

// Work that saves quietly (Announcement::later) tells the views once, as it ends, however it
// ends; a context gone meanwhile is left alone.
struct AnnouncesAtEnd {
    QPointer<DataContext> context;
    ~AnnouncesAtEnd()
    {
        if (context)
            context->announceSavedChanges();
    }
};

}  // namespace tanvo
