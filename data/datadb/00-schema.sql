-- Tables of the Data database: the instruments' memory maps and reference
-- tables. The program opens this database read only. Rows come from the
-- other files of this folder, which the build applies in name order.

-- One row per parameter of a memory map.
CREATE TABLE MemMapData_tbl (
    ID            INTEGER PRIMARY KEY,
    MemMapID      INTEGER NOT NULL,
    Display       BOOLEAN NOT NULL DEFAULT 1,
    Parameter     INTEGER NOT NULL,   -- menu (window) number, 0 to 12
    DataPosition  INTEGER NOT NULL,   -- order within the menu
    Label         TEXT,
    AddressDec    INTEGER,            -- register, old register map
    AddressName   TEXT,
    Units         INTEGER,
    Protection    INTEGER,
    resolution    NUMERIC,
    Bytes         INTEGER,
    min           NUMERIC,
    max           NUMERIC,
    dataFormat    TEXT,               -- number picture such as "0.00"
    StringPos     INTEGER,            -- byte position in an old-map block reply
    Type          INTEGER,            -- 1: choice list
    AddressDecNew INTEGER,            -- register, new register map
    MemMap3       INTEGER
);
CREATE INDEX MemMapData_map ON MemMapData_tbl (MemMapID, Parameter, DataPosition);

-- One row per memory map.
CREATE TABLE MemMap_tbl (
    MemMapID    INTEGER PRIMARY KEY,
    Description TEXT,
    UnitType    INTEGER NOT NULL DEFAULT 0  -- maps above 1 enter the device-type list
);

-- Device types shown as the model choice of a device record.
CREATE TABLE DeviceType_tbl (
    ID       INTEGER PRIMARY KEY,
    MemMapId INTEGER NOT NULL REFERENCES MemMap_tbl (MemMapID),
    TypeName TEXT NOT NULL,
    ModelNo  INTEGER NOT NULL,
    ConvNo   INTEGER NOT NULL DEFAULT 0
);

-- Latest firmware version per model number.
CREATE TABLE FirmVer_tbl (
    ID      INTEGER PRIMARY KEY,
    MNumber INTEGER NOT NULL,
    Model   TEXT,
    Version NUMERIC,                 -- version x 100
    Deleted BOOLEAN NOT NULL DEFAULT 0
);

-- Applications offered on the Quick Start screen, with their rate presets.
CREATE TABLE AppType_tbl (
    ID            INTEGER PRIMARY KEY,
    AppType       TEXT NOT NULL,
    AppTypeNo     INTEGER NOT NULL,
    Pos           INTEGER,
    AppLinks      INTEGER,
    SlowFillRate  NUMERIC,
    SlowEmptyRate NUMERIC,
    MedFillRate   NUMERIC,
    MedEmptyRate  NUMERIC,
    FastFillRate  NUMERIC,
    FastEmptyRate NUMERIC,
    Displayed     BOOLEAN NOT NULL DEFAULT 1
);

-- Models under which application templates are filed.
CREATE TABLE AppModels_tbl (
    ID      INTEGER PRIMARY KEY,
    Model   TEXT NOT NULL,
    Deleted BOOLEAN NOT NULL DEFAULT 0
);
