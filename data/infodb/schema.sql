-- Tables of the Info database: customers, sites, devices and saved settings.
-- The program creates the file from this text when it does not exist yet.
-- Keys are counters given by the database; rows are never removed, a delete
-- sets Deleted. Column order matters: some readers take columns by position.

-- Clients. Positions 0 to 9 are read by position.
CREATE TABLE Company_tbl (
    CompanyID INTEGER PRIMARY KEY AUTOINCREMENT,
    Client    TEXT,
    Contact   TEXT,
    Address   TEXT,
    Town      TEXT,
    PostCode  TEXT,
    Phone     TEXT,
    Email     TEXT,
    Notes     TEXT,
    Deleted   BOOLEAN NOT NULL DEFAULT 0
);

-- Sites of a client. Site must stay the second column.
CREATE TABLE SiteInfo_tbl (
    SiteID    INTEGER PRIMARY KEY AUTOINCREMENT,
    Site      TEXT,
    GSM_No    TEXT,
    ModemPW   INTEGER,
    PhoneNo   TEXT,
    Address   TEXT,
    PostCode  TEXT,
    MapRef    TEXT,
    Email     TEXT,
    SiteNotes TEXT,
    CompanyID INTEGER,
    Deleted   BOOLEAN NOT NULL DEFAULT 0
);

-- Devices (tags) of a site; TagNo is the unit address as digits.
CREATE TABLE TagInfo_tbl (
    TagID       INTEGER PRIMARY KEY AUTOINCREMENT,
    TagNo       TEXT,
    Description TEXT,
    ModelNo     TEXT,
    Ref         TEXT,
    MemMapID    INTEGER,
    Location    TEXT,
    Installed   TEXT,
    Notes       TEXT,
    SiteID      INTEGER,
    Deleted     BOOLEAN NOT NULL DEFAULT 0
);

-- Stored echo maps of the diagnostics window: one header row per map and one
-- row per mapped echo under the header's key. Delete marks a map the map
-- report leaves out.
CREATE TABLE MapData_tbl (
    MapDataId  INTEGER PRIMARY KEY AUTOINCREMENT,
    DateTime   TEXT,
    CustomerId INTEGER,
    siteId     INTEGER,
    DeviceID   REAL,
    DeviceNo   TEXT,
    MapGain    REAL,
    recovermax REAL,
    Slope      REAL,
    SlopeInc   REAL,
    NoOfEchoes INTEGER,
    Memo       TEXT,
    "Delete"   BOOLEAN NOT NULL DEFAULT 0
);

CREATE TABLE MapDataDetail_tbl (
    MapDataDetailId INTEGER PRIMARY KEY AUTOINCREMENT,
    MapDataId       INTEGER NOT NULL,
    mapechono       INTEGER,
    startdist       REAL,
    EndDist         REAL,
    gain            REAL,
    size            REAL,
    Peak            REAL
);

-- Saved settings: ten rows per record, one per set-up window. ParaId must
-- stay the first column and must increase with every added row.
CREATE TABLE Parameter_tbl (
    ParaId         INTEGER PRIMARY KEY AUTOINCREMENT,
    CustomerID     INTEGER,
    SiteID         INTEGER,
    DeviceID       INTEGER,
    DeviceNo       TEXT,
    FormID         INTEGER NOT NULL DEFAULT 10000,
    NoOfParameters INTEGER NOT NULL DEFAULT 0,
    RecordNo       INTEGER NOT NULL DEFAULT -1,
    DateTime       TEXT,
    Type           INTEGER,
    Model          TEXT,
    Memo           TEXT,
    Deleted        BOOLEAN NOT NULL DEFAULT 0,
    -- Group p holds the p-th visible row of the window: label, raw value, shown text, row index.
    Parameter_0_1 TEXT, Parameter_0_2 TEXT, Parameter_0_3 TEXT, Parameter_0_4 TEXT,
    Parameter_1_1 TEXT, Parameter_1_2 TEXT, Parameter_1_3 TEXT, Parameter_1_4 TEXT,
    Parameter_2_1 TEXT, Parameter_2_2 TEXT, Parameter_2_3 TEXT, Parameter_2_4 TEXT,
    Parameter_3_1 TEXT, Parameter_3_2 TEXT, Parameter_3_3 TEXT, Parameter_3_4 TEXT,
    Parameter_4_1 TEXT, Parameter_4_2 TEXT, Parameter_4_3 TEXT, Parameter_4_4 TEXT,
    Parameter_5_1 TEXT, Parameter_5_2 TEXT, Parameter_5_3 TEXT, Parameter_5_4 TEXT,
    Parameter_6_1 TEXT, Parameter_6_2 TEXT, Parameter_6_3 TEXT, Parameter_6_4 TEXT,
    Parameter_7_1 TEXT, Parameter_7_2 TEXT, Parameter_7_3 TEXT, Parameter_7_4 TEXT,
    Parameter_8_1 TEXT, Parameter_8_2 TEXT, Parameter_8_3 TEXT, Parameter_8_4 TEXT,
    Parameter_9_1 TEXT, Parameter_9_2 TEXT, Parameter_9_3 TEXT, Parameter_9_4 TEXT,
    Parameter_10_1 TEXT, Parameter_10_2 TEXT, Parameter_10_3 TEXT, Parameter_10_4 TEXT,
    Parameter_11_1 TEXT, Parameter_11_2 TEXT, Parameter_11_3 TEXT, Parameter_11_4 TEXT,
    Parameter_12_1 TEXT, Parameter_12_2 TEXT, Parameter_12_3 TEXT, Parameter_12_4 TEXT,
    Parameter_13_1 TEXT, Parameter_13_2 TEXT, Parameter_13_3 TEXT, Parameter_13_4 TEXT,
    Parameter_14_1 TEXT, Parameter_14_2 TEXT, Parameter_14_3 TEXT, Parameter_14_4 TEXT,
    Parameter_15_1 TEXT, Parameter_15_2 TEXT, Parameter_15_3 TEXT, Parameter_15_4 TEXT,
    Parameter_16_1 TEXT, Parameter_16_2 TEXT, Parameter_16_3 TEXT, Parameter_16_4 TEXT,
    Parameter_17_1 TEXT, Parameter_17_2 TEXT, Parameter_17_3 TEXT, Parameter_17_4 TEXT,
    Parameter_18_1 TEXT, Parameter_18_2 TEXT, Parameter_18_3 TEXT, Parameter_18_4 TEXT,
    Parameter_19_1 TEXT, Parameter_19_2 TEXT, Parameter_19_3 TEXT, Parameter_19_4 TEXT,
    Parameter_20_1 TEXT, Parameter_20_2 TEXT, Parameter_20_3 TEXT, Parameter_20_4 TEXT,
    Parameter_21_1 TEXT, Parameter_21_2 TEXT, Parameter_21_3 TEXT, Parameter_21_4 TEXT,
    Parameter_22_1 TEXT, Parameter_22_2 TEXT, Parameter_22_3 TEXT, Parameter_22_4 TEXT,
    Parameter_23_1 TEXT, Parameter_23_2 TEXT, Parameter_23_3 TEXT, Parameter_23_4 TEXT,
    Parameter_24_1 TEXT, Parameter_24_2 TEXT, Parameter_24_3 TEXT, Parameter_24_4 TEXT,
    Parameter_25_1 TEXT, Parameter_25_2 TEXT, Parameter_25_3 TEXT, Parameter_25_4 TEXT,
    Parameter_26_1 TEXT, Parameter_26_2 TEXT, Parameter_26_3 TEXT, Parameter_26_4 TEXT,
    Parameter_27_1 TEXT, Parameter_27_2 TEXT, Parameter_27_3 TEXT, Parameter_27_4 TEXT,
    Parameter_28_1 TEXT, Parameter_28_2 TEXT, Parameter_28_3 TEXT, Parameter_28_4 TEXT,
    Parameter_29_1 TEXT, Parameter_29_2 TEXT, Parameter_29_3 TEXT, Parameter_29_4 TEXT,
    Parameter_30_1 TEXT, Parameter_30_2 TEXT, Parameter_30_3 TEXT, Parameter_30_4 TEXT
);

-- The set-up windows a saved-settings row may belong to; the set-up report keeps
-- a row of Parameter_tbl only when its FormID is listed here.
CREATE TABLE Form_tbl (
    Id   INTEGER PRIMARY KEY,
    Name TEXT
);
INSERT INTO Form_tbl (Id, Name) VALUES (10, 'Info');
INSERT INTO Form_tbl (Id, Name) VALUES (0, 'Quick Start');
INSERT INTO Form_tbl (Id, Name) VALUES (1, 'Output Adjustment');
INSERT INTO Form_tbl (Id, Name) VALUES (2, 'Transducer Set-up');
INSERT INTO Form_tbl (Id, Name) VALUES (3, 'Tracking');
INSERT INTO Form_tbl (Id, Name) VALUES (4, 'Factory');
INSERT INTO Form_tbl (Id, Name) VALUES (10000, 'No window');

-- Tank readings of the network tank view, one row per unit address. The
-- view takes the first seven columns by position: 1 the address, 4 the
-- distance to the surface, 5 the level fraction, 6 the material height (4 to
-- 6 in thousandths of a metre or as the unit gives them); columns 0, 2 and 3
-- are not used. The names of all but DeviceID are our own. Every column holds
-- a number, and the rows cover addresses 1 to 255 without gaps.
CREATE TABLE TankInfo_tbl (
    TankID        INTEGER PRIMARY KEY,
    DeviceID      INTEGER NOT NULL UNIQUE,
    SiteID        INTEGER NOT NULL DEFAULT 0,
    ModelNo       INTEGER NOT NULL DEFAULT 0,
    Distance      REAL    NOT NULL DEFAULT 0,
    LevelFraction REAL    NOT NULL DEFAULT 0,
    Material      REAL    NOT NULL DEFAULT 0
);
WITH RECURSIVE n(a) AS (SELECT 1 UNION ALL SELECT a + 1 FROM n WHERE a < 255)
INSERT INTO TankInfo_tbl (TankID, DeviceID) SELECT a, a FROM n;

-- Seed rows. Client 2 is the pseudo-client under which application templates
-- are filed; client 1 with its site and device "01" gives a first start a
-- device list to work with. The "YQ ID" row addresses the link modem and
-- belongs to every site.
INSERT INTO Company_tbl (CompanyID, Client, Address, Deleted) VALUES (1, 'Default Client', '', 0);
INSERT INTO Company_tbl (CompanyID, Client, Address, Deleted) VALUES (2, 'Application Settings', 'VELL APPLICATION SETTINGS', 0);
INSERT INTO SiteInfo_tbl (SiteID, Site, CompanyID, Deleted) VALUES (1, 'Default Site', 1, 0);
INSERT INTO TagInfo_tbl (TagNo, Description, SiteID, Deleted) VALUES ('01', 'Test 01', 1, 0);
INSERT INTO TagInfo_tbl (TagNo, Description, SiteID, Deleted) VALUES ('YQ ID', 'Link modem', 0, 0);

-- Vessel tables (begin). Shapes and per-instrument settings of the vessel window. An
-- existing Info database without them gets this block as it is (src/db/VesselTablesUpgrade).
-- VesselShape_tbl: one row per shape (0 cylinder, 1 rectangle, 2 cone bottom, 3 pyramid
-- bottom, 4 cut-cone bottom, 300 distance table). Columns n = slot + 1: the label of slots 2
-- to 6 (NULL when the shape does not use the slot), the tooltip of slots 4 to 6, and the value
-- in millimetres: the default, replaced by the user's last value. A bottom-section height's
-- label begins with "h1".
CREATE TABLE VesselShape_tbl (
    VesselID           INTEGER PRIMARY KEY,
    Description        TEXT,
    "3ParameterLabel"  TEXT, "4ParameterLabel" TEXT, "5ParameterLabel" TEXT,
    "6ParameterLabel"  TEXT, "7ParameterLabel" TEXT,
    "5ParameterToolTip" TEXT, "6ParameterToolTip" TEXT, "7ParameterToolTip" TEXT,
    "3Parameter" REAL, "4Parameter" REAL, "5Parameter" REAL, "6Parameter" REAL, "7Parameter" REAL
);
INSERT INTO VesselShape_tbl VALUES (0, 'Cylinder', 'h2', 'h3', 'd', NULL, NULL,
    'Diameter of the vessel.', NULL, NULL, 6000, 1000, 2000, NULL, NULL);
INSERT INTO VesselShape_tbl VALUES (1, 'Rectangular tank', 'h2', 'h3', 'w', 'L', NULL,
    'Width of the vessel.', 'Length of the vessel.', NULL, 6000, 1000, 2000, 3000, NULL);
INSERT INTO VesselShape_tbl VALUES (2, 'Cylinder with cone bottom', 'h2', 'h3', 'd', 'h1', NULL,
    'Diameter of the vessel.', 'Height of the cone at the bottom of the vessel.', NULL,
    6000, 1000, 2000, 1000, NULL);
INSERT INTO VesselShape_tbl VALUES (3, 'Rectangular tank with pyramid bottom', 'h2', 'h3', 'w', 'L', 'h1',
    'Width of the vessel.', 'Length of the vessel.', 'Height of the pyramid at the bottom of the vessel.',
    6000, 1000, 2000, 3000, 1000);
INSERT INTO VesselShape_tbl VALUES (4, 'Cylinder with cut-cone bottom', 'h2', 'h3', 'd', 'd2', 'h1',
    'Diameter of the vessel.', 'Diameter of the flat bottom of the cut cone.',
    'Height of the cut cone at the bottom of the vessel.', 6000, 1000, 2000, 500, 1000);
INSERT INTO VesselShape_tbl VALUES (300, 'Distance adjustment table', 'h2', 'h3', NULL, NULL, NULL,
    NULL, NULL, NULL, 6000, 1000, NULL, NULL, NULL);
-- Vessel_tbl: the settings of the last table written into an instrument, one row per
-- amplifier serial number and table kind (Type 1 volume, 2 flow); slot values as text in mm.
-- Memo is the user's comment on the row; Chosen marks the row the user picked.
CREATE TABLE Vessel_tbl (
    AmpSerialNo  INTEGER NOT NULL,
    Type         INTEGER NOT NULL,
    VesselID     INTEGER,
    MaxVolume    INTEGER,
    FullValue    INTEGER,
    "3Parameter" TEXT, "4Parameter" TEXT, "5Parameter" TEXT, "6Parameter" TEXT, "7Parameter" TEXT,
    "8Parameter" TEXT,
    Memo         TEXT,
    Chosen       BOOLEAN NOT NULL DEFAULT 0,
    PRIMARY KEY (AmpSerialNo, Type)
);
-- Vessel tables (end).

-- Flow shape table (begin). The flow table window's primary elements. An existing Info
-- database without FlowShape_tbl gets this block as it is, and its Vessel_tbl the column
-- "8Parameter" (the flow table's sixth element parameter) when it lacks it
-- (src/db/FlowShapeUpgrade).
-- FlowShape_tbl: one row per element (FlowID 1 power law, 2 V-notch weir, 3 rectangular weir,
-- 4 flume). Column n belongs to field n - 1 of the window: the label of the element's
-- parameters (as the element table names them; NULL where the element has none) and the value
-- in the unit's terms (the shown value x the divisor: mm for lengths, hundredths of a degree for
-- the angle). The values are the defaults, replaced by the user's last values.
CREATE TABLE FlowShape_tbl (
    FlowID          INTEGER PRIMARY KEY,
    Description     TEXT,
    ParameterLabel3 TEXT, ParameterLabel4 TEXT, ParameterLabel5 TEXT,
    ParameterLabel6 TEXT, ParameterLabel7 TEXT, ParameterLabel8 TEXT,
    Parameter3 REAL, Parameter4 REAL, Parameter5 REAL,
    Parameter6 REAL, Parameter7 REAL, Parameter8 REAL
);
-- Power law: exponent 1.50, K factor 1.000 (chosen).
INSERT INTO FlowShape_tbl VALUES (1, 'Power law', 'Exponent', 'K Factor', NULL, NULL, NULL, NULL,
    150, 1000, NULL, NULL, NULL, NULL);
-- V-notch weir: approach width 1.000 m, vertex height 0.500 m, angle 90.00 (chosen).
INSERT INTO FlowShape_tbl VALUES (2, 'V-notch weir', 'AWidth B', 'CHight P', 'Angle', NULL, NULL, NULL,
    1000, 500, 9000, NULL, NULL, NULL);
-- Rectangular weir: crest 0.500 m, approach width 1.000 m, crest height 0.300 m (chosen).
INSERT INTO FlowShape_tbl VALUES (3, 'Rectangular weir', 'CWidth b', 'AWidth B', 'CHight P', NULL, NULL, NULL,
    500, 1000, 300, NULL, NULL, NULL);
-- Flume: throat 0.500 m, approach width 1.000 m, throat length 1.000 m, hump 0.200 m,
-- roughness 0.003, average temperature 15.0 (chosen).
INSERT INTO FlowShape_tbl VALUES (4, 'Flume', 'Throad b', 'AWidth B', 'Throad L', 'Hump P', 'Rough Ks', 'Avg Temp',
    500, 1000, 1000, 200, 3, 150);
-- Flow shape table (end).

-- Linearization_tbl: the levels of the first 16 points of a tank's linearisation table (the
-- point editor's storage routines; no command of the program offers them yet).
CREATE TABLE Linearization_tbl (
    TankID    INTEGER PRIMARY KEY,
    "1Value"  REAL, "2Value"  REAL, "3Value"  REAL, "4Value"  REAL,
    "5Value"  REAL, "6Value"  REAL, "7Value"  REAL, "8Value"  REAL,
    "9Value"  REAL, "10Value" REAL, "11Value" REAL, "12Value" REAL,
    "13Value" REAL, "14Value" REAL, "15Value" REAL, "16Value" REAL
);
