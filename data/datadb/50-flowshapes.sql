-- The vessel shapes of the head-to-flow window, which reads them from this database (the vessel
-- window keeps its own in the Info database). One row per shape; columns n = slot + 1: the
-- label of slots 2 to 6 (NULL when the shape does not use the slot), the tooltip of slots 4 to
-- 6, and the default value in millimetres. A bottom-section height's label begins with "h1".
CREATE TABLE VesselShape_tbl (
    VesselID           INTEGER PRIMARY KEY,
    Description        TEXT,
    "3ParameterLabel"  TEXT, "4ParameterLabel" TEXT, "5ParameterLabel" TEXT,
    "6ParameterLabel"  TEXT, "7ParameterLabel" TEXT,
    "5ParameterToolTip" TEXT, "6ParameterToolTip" TEXT, "7ParameterToolTip" TEXT,
    "3Parameter" REAL, "4Parameter" REAL, "5Parameter" REAL, "6Parameter" REAL, "7Parameter" REAL
);
-- Cylinder: its diameter.
INSERT INTO VesselShape_tbl VALUES (0, 'Cylinder', 'h2', 'h3', 'd', NULL, NULL,
    'Diameter of the vessel.', NULL, NULL, 6000, 1000, 2000, NULL, NULL);
-- Rectangular vessel: width and length.
INSERT INTO VesselShape_tbl VALUES (1, 'Rectangular vessel', 'h2', 'h3', 'w', 'L', NULL,
    'Width of the vessel.', 'Length of the vessel.', NULL, 6000, 1000, 2000, 3000, NULL);
-- Cylinder with a cone bottom: diameter and the cone's height.
INSERT INTO VesselShape_tbl VALUES (2, 'Cylinder with cone bottom', 'h2', 'h3', 'd', 'h1 (cone)', NULL,
    'Diameter of the vessel.', 'Height of the cone at the bottom of the vessel.', NULL,
    6000, 1000, 2000, 1000, NULL);
-- Rectangular vessel with a pyramid bottom: width, length and the pyramid's height.
INSERT INTO VesselShape_tbl VALUES (3, 'Rectangular vessel with pyramid bottom', 'h2', 'h3', 'w', 'L',
    'h1 (pyramid)', 'Width of the vessel.', 'Length of the vessel.',
    'Height of the pyramid at the bottom of the vessel.', 6000, 1000, 2000, 3000, 1000);
-- Cylinder with a cut-cone bottom: top and bottom diameters and the cut cone's height.
INSERT INTO VesselShape_tbl VALUES (4, 'Cylinder with cut-cone bottom', 'h2', 'h3', 'd', 'd2',
    'h1 (cut cone)', 'Diameter of the vessel.', 'Diameter of the flat bottom of the cut cone.',
    'Height of the cut cone at the bottom of the vessel.', 6000, 1000, 2000, 500, 1000);
