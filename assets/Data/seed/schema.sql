-- Tables of the packaged main database. Built into a fresh file at build
-- time; the app copies that file into place on its first start.
--
-- Ids are text (built-in rows use short ids such as '1' or 'NoteSample1'),
-- unique within their table. Date-time columns hold text
-- 'YYYY-MM-DD HH:MM:SS.SSS', which SQLite's date functions read and which
-- sorts in time order; record stamps are UTC, event and alarm dates local
-- wall-clock time. Flags hold 0 and 1. Columns stay nullable where rows are
-- copied in from other files (sync, shared notes), so an incomplete foreign
-- row is stored rather than refused.
--
-- Indexes follow the reads: every lookup of a note's items, a list's entries
-- or a tag's links, and the month listings, which filter live rows and
-- window on a date column.

CREATE TABLE Notes (
    UNoteID TEXT PRIMARY KEY NOT NULL,
    NoteTitle TEXT,
    PDFName TEXT DEFAULT '',
    ColorCode INTEGER DEFAULT 14079702,
    CreatedDateTime DATETIME,
    LastModifiedDateTime DATETIME,
    isSynced INTEGER DEFAULT 0,
    isDeleted BOOLEAN DEFAULT 0
);
CREATE INDEX idxNotesCreated ON Notes (isDeleted, CreatedDateTime);
CREATE INDEX idxNotesModified ON Notes (isDeleted, LastModifiedDateTime);
CREATE INDEX idxNotesColor ON Notes (ColorCode);

CREATE TABLE Notebook (
    UBookID TEXT PRIMARY KEY NOT NULL,
    UserID INTEGER DEFAULT 1,
    NotebookTitle TEXT,
    CreatedDateTime DATETIME,
    LastModifiedDateTime DATETIME,
    isSynced INTEGER DEFAULT 0,
    isDeleted BOOLEAN DEFAULT 0
);
CREATE INDEX idxNotebookTitle ON Notebook (NotebookTitle);

CREATE TABLE NotebookXReference (
    UXReferenceID TEXT PRIMARY KEY NOT NULL,
    UBookID TEXT,
    UNoteID TEXT,
    LastModifiedDateTime DATETIME,
    isSynced INTEGER DEFAULT 0,
    isDeleted BOOLEAN DEFAULT 0
);
CREATE INDEX idxXRefNote ON NotebookXReference (UNoteID);
CREATE INDEX idxXRefBook ON NotebookXReference (UBookID);
-- The note's live link first: the note summary row's notebook.
CREATE INDEX idxXRefNoteLive ON NotebookXReference (UNoteID, isDeleted);

CREATE TABLE NoteAttachment (
    UNoteAttachmentID TEXT PRIMARY KEY NOT NULL,
    UNoteID TEXT,
    AttachmentType TEXT,
    AttachmentTitle TEXT,
    OriginalFileName TEXT,
    FileName TEXT,
    ItemSize REAL DEFAULT 0,
    ServerFileID INTEGER DEFAULT 0,
    CreatedDateTime DATETIME,
    LastModifiedDateTime DATETIME,
    isSynced INTEGER DEFAULT 0,
    isDeleted BOOLEAN DEFAULT 0
);
CREATE INDEX idxAttachmentNote ON NoteAttachment (UNoteID, AttachmentType);
CREATE INDEX idxAttachmentTypeCreated ON NoteAttachment (AttachmentType, CreatedDateTime);
CREATE INDEX idxAttachmentModified ON NoteAttachment (LastModifiedDateTime);
-- The note summary row's counts and latest items, one seek per note and kind.
-- Every equality of those reads is in it, so the planner needs no statistics
-- (the app keeps none) to prefer it over the type index, which would walk
-- every item of the kind for each note.
CREATE INDEX idxAttachmentNoteLive ON NoteAttachment (UNoteID, AttachmentType, isDeleted,
    LastModifiedDateTime);

CREATE TABLE NoteRecommendation (
    URecommendationID TEXT PRIMARY KEY NOT NULL,
    UNoteID TEXT,
    RecommendationType TEXT,
    Title TEXT,
    Description TEXT,
    BingUrl TEXT,
    DisplayUrl TEXT,
    Url TEXT,
    MediaUrl TEXT,
    SourceUrl TEXT,
    Source TEXT,
    PostedOnDate TEXT,
    Width INTEGER,
    Height INTEGER,
    LocalThumbnail TEXT DEFAULT '',
    ThumbMediaUrl TEXT,
    ThumbWidth INTEGER,
    ThumbHeight INTEGER,
    LastModifiedDateTime DATETIME,
    isSynced INTEGER DEFAULT 0,
    isDeleted BOOLEAN DEFAULT 0
);
CREATE INDEX idxRecommendationNote ON NoteRecommendation (UNoteID);
-- Clues have no creation stamp: they are listed and grouped by this one.
CREATE INDEX idxRecommendationModified ON NoteRecommendation (isDeleted, LastModifiedDateTime);

CREATE TABLE EventReminder (
    UEventReminderID TEXT PRIMARY KEY NOT NULL,
    UNoteID TEXT,
    UContextID TEXT DEFAULT '',
    EventReminderType TEXT,
    EventReminderTitle TEXT,
    StartDate DATETIME,
    EndDate DATETIME,
    UntilDate DATETIME,
    StartTime TEXT,
    EndTime TEXT,
    AlertBeforeType TEXT,
    FrequencyID INTEGER,
    FrequencyValue INTEGER,
    WeekDay TEXT,
    WeekNo INTEGER,
    MonthWeekDay TEXT,
    SelectedWeekDays TEXT,
    Alert BOOLEAN DEFAULT 0,
    CreatedDateTime DATETIME,
    LastModifiedDateTime DATETIME,
    isSynced INTEGER DEFAULT 0,
    isDeleted BOOLEAN DEFAULT 0
);
CREATE INDEX idxEventReminderNote ON EventReminder (UNoteID);
CREATE INDEX idxEventReminderContext ON EventReminder (UContextID);
CREATE INDEX idxEventReminderTypeCreated ON EventReminder (EventReminderType, CreatedDateTime);
CREATE INDEX idxEventReminderModified ON EventReminder (LastModifiedDateTime);
CREATE INDEX idxEventReminderStart ON EventReminder (StartDate);
-- The note summary row's event and reminder counts (see idxAttachmentNoteLive).
CREATE INDEX idxEventReminderNoteLive ON EventReminder (UNoteID, EventReminderType, isDeleted);

CREATE TABLE Alerts (
    UAlertID TEXT PRIMARY KEY NOT NULL,
    UEventReminderID TEXT,
    EventReminderType TEXT,
    OnDate DATETIME,
    RemindAt DATETIME,
    FrequencyID INTEGER,
    FrequencyValue INTEGER,
    Status TEXT,
    LastModifiedDateTime DATETIME,
    isSynced INTEGER DEFAULT 0,
    isDeleted BOOLEAN DEFAULT 0
);
CREATE INDEX idxAlertsItem ON Alerts (UEventReminderID);
CREATE INDEX idxAlertsRemindAt ON Alerts (RemindAt);
-- The alarm refresh: its flagged rows (none, as a rule) and the active
-- alarms in the order they are handed over.
CREATE INDEX idxAlertsFlagged ON Alerts (isDeleted, Status);
CREATE INDEX idxAlertsStatusRemindAt ON Alerts (Status, RemindAt);

CREATE TABLE FrequencyType (
    FrequencyID INTEGER PRIMARY KEY NOT NULL,
    FrequencyName TEXT NOT NULL UNIQUE
);

CREATE TABLE Todo (
    UTodoID TEXT PRIMARY KEY NOT NULL,
    UNoteID TEXT,
    UContextID TEXT DEFAULT '',
    TodoTitle TEXT,
    StartDate DATETIME,
    StartTime TEXT,
    CreatedDateTime DATETIME,
    LastModifiedDateTime DATETIME,
    isSynced INTEGER DEFAULT 0,
    isDeleted BOOLEAN DEFAULT 0
);
CREATE INDEX idxTodoNote ON Todo (UNoteID);
CREATE INDEX idxTodoCreated ON Todo (isDeleted, CreatedDateTime);
CREATE INDEX idxTodoStart ON Todo (isDeleted, StartDate);
-- The note summary row's list count (see idxAttachmentNoteLive).
CREATE INDEX idxTodoNoteLive ON Todo (UNoteID, isDeleted);

CREATE TABLE ToDoItems (
    UTodoItemID TEXT PRIMARY KEY NOT NULL,
    UTodoID TEXT,
    ItemTitle TEXT,
    TodoItemTypeID INTEGER DEFAULT 1,
    Status BOOLEAN DEFAULT 0,
    CreatedDateTime DATETIME,
    LastModifiedDateTime DATETIME,
    isSynced INTEGER DEFAULT 0,
    isDeleted BOOLEAN DEFAULT 0
);
CREATE INDEX idxTodoItemsList ON ToDoItems (UTodoID);

CREATE TABLE TodoItemType (
    TodoItemTypeID INTEGER PRIMARY KEY NOT NULL,
    TodoCategoryType TEXT NOT NULL UNIQUE
);

CREATE TABLE Tag (
    UTagID TEXT PRIMARY KEY NOT NULL,
    TagName TEXT,
    FourWID INTEGER,
    ContextualTrait INTEGER,
    isContextTag INTEGER DEFAULT 0,
    ShowInDashboard BOOLEAN DEFAULT 0,
    CreatedDateTime DATETIME,
    LastModifiedDateTime DATETIME,
    isSynced INTEGER DEFAULT 0,
    isDeleted BOOLEAN DEFAULT 0
);
CREATE INDEX idxTagName ON Tag (TagName);
-- Tags are looked up by LOWER(TagName) = ?.
CREATE INDEX idxTagLowerName ON Tag (lower(TagName));

-- The four link tables of items and tags share one form; each is read from
-- both ends (an item's tags, a tag's items).
CREATE TABLE NoteTags (
    UNoteTagsID TEXT PRIMARY KEY NOT NULL,
    UNoteID TEXT,
    UTagID TEXT,
    LastModifiedDateTime DATETIME,
    isSynced INTEGER DEFAULT 0,
    isDeleted BOOLEAN DEFAULT 0
);
CREATE INDEX idxNoteTagsItem ON NoteTags (UNoteID);
CREATE INDEX idxNoteTagsTag ON NoteTags (UTagID);

CREATE TABLE NoteAttachmentTags (
    UNoteAttachmentTagsID TEXT PRIMARY KEY NOT NULL,
    UNoteAttachmentID TEXT,
    UTagID TEXT,
    LastModifiedDateTime DATETIME,
    isSynced INTEGER DEFAULT 0,
    isDeleted BOOLEAN DEFAULT 0
);
CREATE INDEX idxNoteAttachmentTagsItem ON NoteAttachmentTags (UNoteAttachmentID);
CREATE INDEX idxNoteAttachmentTagsTag ON NoteAttachmentTags (UTagID);

CREATE TABLE EventReminderTags (
    UEventReminderTagsID TEXT PRIMARY KEY NOT NULL,
    UEventReminderID TEXT,
    UTagID TEXT,
    LastModifiedDateTime DATETIME,
    isSynced INTEGER DEFAULT 0,
    isDeleted BOOLEAN DEFAULT 0
);
CREATE INDEX idxEventReminderTagsItem ON EventReminderTags (UEventReminderID);
CREATE INDEX idxEventReminderTagsTag ON EventReminderTags (UTagID);

-- UTodoItemID holds the list's UTodoID: to-do lists are tagged as a whole.
CREATE TABLE TodoItemTags (
    UTodoItemTagsID TEXT PRIMARY KEY NOT NULL,
    UTodoItemID TEXT,
    UTagID TEXT,
    LastModifiedDateTime DATETIME,
    isSynced INTEGER DEFAULT 0,
    isDeleted BOOLEAN DEFAULT 0
);
CREATE INDEX idxTodoItemTagsItem ON TodoItemTags (UTodoItemID);
CREATE INDEX idxTodoItemTagsTag ON TodoItemTags (UTagID);

CREATE TABLE TodoTags (
    UTodoTagsID TEXT PRIMARY KEY NOT NULL,
    UTodoID TEXT,
    UTagID TEXT,
    LastModifiedDateTime DATETIME,
    isSynced INTEGER DEFAULT 0,
    isDeleted BOOLEAN DEFAULT 0
);
CREATE INDEX idxTodoTagsItem ON TodoTags (UTodoID);
CREATE INDEX idxTodoTagsTag ON TodoTags (UTagID);

-- Declared as the upgrade of older files adds them, so both kinds of file
-- hold the same columns.
CREATE TABLE Location (
    ULocationID TEXT PRIMARY KEY NOT NULL,
    UserID INTEGER NOT NULL DEFAULT 0,
    LocationName TEXT,
    DegLat FLOAT NULL,
    DegLng FLOAT NULL,
    RadLat FLOAT NULL,
    RadLng FLOAT NULL,
    SinRadLat FLOAT NULL,
    SinRadLng FLOAT NULL,
    CosRadLat FLOAT NULL,
    CosRadLng FLOAT NULL,
    CreatedDateTime DATETIME,
    LastModifiedDateTime DATETIME,
    isSynced INTEGER DEFAULT 0,
    isDeleted BOOLEAN DEFAULT 0
);
CREATE INDEX idxLocationCreated ON Location (isDeleted, CreatedDateTime);

-- AUTOINCREMENT: rows are read back in insertion order, and a deleted
-- row's number is never handed out again.
CREATE TABLE Config (
    ConfigRowID INTEGER PRIMARY KEY AUTOINCREMENT,
    UserID INTEGER DEFAULT 1,
    Key TEXT,
    Value TEXT,
    LastModifiedDateTime DATETIME
);
CREATE INDEX idxConfigKey ON Config (Key);

CREATE TABLE SearchConfig (
    UserID INTEGER PRIMARY KEY NOT NULL,
    SearchAll BOOLEAN DEFAULT 1,
    SearchNotebook BOOLEAN DEFAULT 1,
    SearchNote BOOLEAN DEFAULT 1,
    SearchContext BOOLEAN DEFAULT 1,
    SearchTag BOOLEAN DEFAULT 1,
    SearchQuickText BOOLEAN DEFAULT 1,
    SearchEvent BOOLEAN DEFAULT 1,
    SearchReminder BOOLEAN DEFAULT 1,
    SearchTodo BOOLEAN DEFAULT 1,
    SearchRecommendation BOOLEAN DEFAULT 1,
    SearchFile BOOLEAN DEFAULT 1,
    SearchPicture BOOLEAN DEFAULT 1,
    SearchAudio BOOLEAN DEFAULT 1,
    SearchVideo BOOLEAN DEFAULT 1,
    SearchWeblink BOOLEAN DEFAULT 1
);

-- Stays empty: the tokens live in protected storage. It exists because the
-- share package drops it from its copy.
CREATE TABLE DropboxInfo (
    UserID INTEGER,
    Request_Key TEXT,
    Request_Secret TEXT,
    Access_Key TEXT,
    Access_Secret TEXT
);

CREATE TABLE Stopwords (
    Stopword TEXT NOT NULL UNIQUE
);

-- Unused by the app's statements; kept because the share package drops them.
CREATE TABLE UserInfo (
    UserID INTEGER PRIMARY KEY NOT NULL,
    Name TEXT,
    EmailID TEXT,
    CreatedDateTime DATETIME,
    LastModifiedDateTime DATETIME
);

CREATE TABLE RecommendationType (
    RecommendationTypeID INTEGER PRIMARY KEY NOT NULL,
    RecommendationType TEXT
);

CREATE TABLE SearchResults (
    ResultID INTEGER PRIMARY KEY AUTOINCREMENT,
    RowID NUMBER DEFAULT 0,
    Title TEXT,
    Description TEXT,
    BingUrl TEXT,
    DisplayUrl TEXT,
    Url TEXT,
    MediaUrl TEXT,
    SourceUrl TEXT,
    Source TEXT,
    PostedOnDate VARCHAR(30),
    Width INTEGER,
    Height INTEGER,
    ThumbMediaUrl TEXT,
    ThumbWidth INTEGER,
    ThumbHeight INTEGER
);
