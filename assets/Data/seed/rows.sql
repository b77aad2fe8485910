-- Rows of the packaged main database. Record stamps are UTC; event dates
-- are local wall-clock time. Everything of the two sample notes carries an
-- id containing "Sample": editors treat such rows as read-only, and the sync
-- and the shared-note merge pass over them. ItemSize of the sample pictures
-- is filled in by the seed builder from the files it draws.

INSERT INTO Notebook (UBookID, UserID, NotebookTitle, CreatedDateTime, LastModifiedDateTime, isSynced, isDeleted) VALUES
    ('1', 1, 'TOVRA Notebook', '2024-01-15 09:00:00.000', '2024-01-15 09:00:00.000', 0, 0),
    ('2', 1, 'Shared Notebook', '2024-01-15 09:00:00.000', '2024-01-15 09:00:00.000', 0, 0);

INSERT INTO FrequencyType (FrequencyID, FrequencyName) VALUES
    (1, 'One-time event'),
    (2, 'Daily'),
    (3, 'Weekly'),
    (4, 'Monthly'),
    (5, 'Yearly'),
    (6, 'Every < x > Days'),
    (7, 'Every < x > Weeks'),
    (8, 'Every < x > Months'),
    (9, 'Every < x > Years'),
    (10, 'Every < x > DayOfWeek'),
    (11, 'Alternate Day'),
    (12, 'Alternate Week'),
    (13, 'Alternate Month'),
    (14, 'Alternate Year'),
    (15, 'Alternate DayOfWeek');

INSERT INTO TodoItemType (TodoItemTypeID, TodoCategoryType) VALUES
    (1, 'Other'),
    (2, 'Afterschool'),
    (3, 'Bills'),
    (4, 'Cancel'),
    (5, 'Cooking'),
    (6, 'Coupons'),
    (7, 'Deals'),
    (8, 'Dinner'),
    (9, 'Doctor'),
    (10, 'Gifts'),
    (11, 'Grocery'),
    (12, 'Gym/Exercise'),
    (13, 'Homework'),
    (14, 'Prescription'),
    (15, 'Register'),
    (16, 'Replace'),
    (17, 'Shopping'),
    (18, 'Tickets'),
    (19, 'Movie'),
    (20, 'Restaurant'),
    (21, 'Library');

-- Every scope searched until the user narrows it.
INSERT INTO SearchConfig (UserID) VALUES (1);

-- DBVersion first; the three rows the upgrade adds to older files follow, so
-- a fresh install and an upgraded one read the same settings.
INSERT INTO Config (UserID, Key, Value) VALUES
    (1, 'DBVersion', '5'),
    (1, 'NotebookTitle', 'TOVRA Notebook'),
    (1, 'NotebookID', '1'),
    (1, 'AppLaunchScreen', 'Homescreen');

-- Sample note 1 welcomes the user (a quick text, a picture, a to-do list);
-- sample note 2 plans a trip (a quick text, a picture, a link, an event).
INSERT INTO Notes (UNoteID, NoteTitle, PDFName, ColorCode, CreatedDateTime, LastModifiedDateTime, isSynced, isDeleted) VALUES
    ('NoteSample1', 'Welcome to Tovra', '', 14079702, '2024-01-15 09:00:00.000', '2024-01-15 09:00:00.000', 0, 0),
    ('NoteSample2', 'Weekend trip', '', 11854022, '2024-01-15 09:05:00.000', '2024-01-15 09:05:00.000', 0, 0);

INSERT INTO NotebookXReference (UXReferenceID, UBookID, UNoteID, LastModifiedDateTime, isSynced, isDeleted) VALUES
    ('XRefSample1', '1', 'NoteSample1', '2024-01-15 09:00:00.000', 0, 0),
    ('XRefSample2', '1', 'NoteSample2', '2024-01-15 09:05:00.000', 0, 0);

INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID, AttachmentType, AttachmentTitle, OriginalFileName, FileName, ItemSize, ServerFileID, CreatedDateTime, LastModifiedDateTime, isSynced, isDeleted) VALUES
    ('AttachmentSample1', 'NoteSample1', 'QuickNote',
     'Tovra keeps your notes, pictures, to-do lists, events and reminders together. Open a note to add to it.',
     '', '', 0, 0, '2024-01-15 09:00:01.000', '2024-01-15 09:00:01.000', 0, 0),
    ('AttachmentSample2', 'NoteSample1', 'PICTURE', 'SampleWelcome.jpg', 'SampleWelcome.jpg', 'SampleWelcome.jpg',
     0, 0, '2024-01-15 09:00:02.000', '2024-01-15 09:00:02.000', 0, 0),
    ('AttachmentSample3', 'NoteSample2', 'QuickNote', 'Pack a camera, a map and a good book.',
     '', '', 0, 0, '2024-01-15 09:05:01.000', '2024-01-15 09:05:01.000', 0, 0),
    ('AttachmentSample4', 'NoteSample2', 'PICTURE', 'SampleTrip.png', 'SampleTrip.png', 'SampleTrip.png',
     0, 0, '2024-01-15 09:05:02.000', '2024-01-15 09:05:02.000', 0, 0),
    ('AttachmentSample5', 'NoteSample2', 'Weblink', 'https://www.openstreetmap.org', 'https://www.openstreetmap.org',
     'Map of the area', 0, 0, '2024-01-15 09:05:03.000', '2024-01-15 09:05:03.000', 0, 0);

INSERT INTO Todo (UTodoID, UNoteID, UContextID, TodoTitle, StartDate, StartTime, CreatedDateTime, LastModifiedDateTime, isSynced, isDeleted) VALUES
    ('TodoSample1', 'NoteSample1', '', 'Getting started', '2024-01-15 09:00:00.000', '9:00 am',
     '2024-01-15 09:00:03.000', '2024-01-15 09:00:03.000', 0, 0);

INSERT INTO ToDoItems (UTodoItemID, UTodoID, ItemTitle, TodoItemTypeID, Status, CreatedDateTime, LastModifiedDateTime, isSynced, isDeleted) VALUES
    ('TodoItemSample1', 'TodoSample1', 'Create your first note', 1, 1, '2024-01-15 09:00:03.000', '2024-01-15 09:00:03.000', 0, 0),
    ('TodoItemSample2', 'TodoSample1', 'Add a picture to it', 1, 0, '2024-01-15 09:00:03.000', '2024-01-15 09:00:03.000', 0, 0),
    ('TodoItemSample3', 'TodoSample1', 'Set a reminder', 1, 0, '2024-01-15 09:00:03.000', '2024-01-15 09:00:03.000', 0, 0);

-- Sample note 2's event has no alarm: a packaged alarm would ring on a
-- stranger's phone.
INSERT INTO EventReminder (UEventReminderID, UNoteID, UContextID, EventReminderType, EventReminderTitle, StartDate, EndDate, UntilDate, StartTime, EndTime, AlertBeforeType, FrequencyID, FrequencyValue, WeekDay, WeekNo, MonthWeekDay, SelectedWeekDays, Alert, CreatedDateTime, LastModifiedDateTime, isSynced, isDeleted) VALUES
    ('EventReminderSample1', 'NoteSample2', '', 'Event', 'Leave for the weekend trip',
     '2024-01-20 08:00:00.000', '2024-01-20 18:00:00.000', '', '8:00 am', '6:00 pm', 'On-Time',
     1, 0, '', 0, '', '', 0, '2024-01-15 09:05:04.000', '2024-01-15 09:05:04.000', 0, 0);

INSERT INTO Tag (UTagID, TagName, FourWID, ContextualTrait, isContextTag, ShowInDashboard, CreatedDateTime, LastModifiedDateTime, isSynced, isDeleted) VALUES
    ('TagSample1', 'welcome', 3, 3, 0, 0, '2024-01-15 09:00:00.000', '2024-01-15 09:00:00.000', 0, 0),
    ('TagSample2', 'tovra', 3, 3, 0, 0, '2024-01-15 09:00:00.000', '2024-01-15 09:00:00.000', 0, 0),
    ('TagSample3', 'started', 3, 3, 0, 0, '2024-01-15 09:00:03.000', '2024-01-15 09:00:03.000', 0, 0),
    ('TagSample4', 'weekend', 3, 3, 0, 0, '2024-01-15 09:05:00.000', '2024-01-15 09:05:00.000', 0, 0),
    ('TagSample5', 'trip', 3, 3, 0, 0, '2024-01-15 09:05:00.000', '2024-01-15 09:05:00.000', 0, 0),
    ('TagSample6', 'camera', 3, 3, 0, 0, '2024-01-15 09:05:01.000', '2024-01-15 09:05:01.000', 0, 0);

INSERT INTO NoteTags (UNoteTagsID, UNoteID, UTagID, LastModifiedDateTime, isSynced, isDeleted) VALUES
    ('NoteTagsSample1', 'NoteSample1', 'TagSample1', '2024-01-15 09:00:00.000', 0, 0),
    ('NoteTagsSample2', 'NoteSample1', 'TagSample2', '2024-01-15 09:00:00.000', 0, 0),
    ('NoteTagsSample3', 'NoteSample2', 'TagSample4', '2024-01-15 09:05:00.000', 0, 0),
    ('NoteTagsSample4', 'NoteSample2', 'TagSample5', '2024-01-15 09:05:00.000', 0, 0);

INSERT INTO NoteAttachmentTags (UNoteAttachmentTagsID, UNoteAttachmentID, UTagID, LastModifiedDateTime, isSynced, isDeleted) VALUES
    ('NoteAttachmentTagsSample1', 'AttachmentSample3', 'TagSample6', '2024-01-15 09:05:01.000', 0, 0);

INSERT INTO EventReminderTags (UEventReminderTagsID, UEventReminderID, UTagID, LastModifiedDateTime, isSynced, isDeleted) VALUES
    ('EventReminderTagsSample1', 'EventReminderSample1', 'TagSample4', '2024-01-15 09:05:04.000', 0, 0),
    ('EventReminderTagsSample2', 'EventReminderSample1', 'TagSample5', '2024-01-15 09:05:04.000', 0, 0);

-- A to-do list's tag link carries the list's id.
INSERT INTO TodoItemTags (UTodoItemTagsID, UTodoItemID, UTagID, LastModifiedDateTime, isSynced, isDeleted) VALUES
    ('TodoItemTagsSample1', 'TodoSample1', 'TagSample3', '2024-01-15 09:00:03.000', 0, 0);
