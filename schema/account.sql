-- Account database of the suite ("ZKDATA_" + three-digit account number + "_" + year, for
-- example ZKDATA_001_2026): the budget link, the account settings, the items under budget
-- control and the master data (archives) that document lines refer to.
-- Column prefixes give the type: c text, i integer, f number, b flag (0/1), d date
-- (ISO text "yyyy-mm-dd"). Text compares without regard to case, as the suite's collation
-- does; data is stored trimmed, so trailing blanks matter.

-- Procedures of this database (none are needed here; the table keeps every database alike).
CREATE TABLE corvane_procedures (
  cName TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,
  cParameters TEXT NOT NULL DEFAULT '',
  bHasReturnValue INTEGER NOT NULL DEFAULT 0,
  cBody TEXT NOT NULL
);

-- The budget link: the budget database's connection string and this account's control
-- account id. Only the first row counts.
CREATE TABLE BG_BudgetAccount (
  cConnString TEXT COLLATE NOCASE DEFAULT '',
  cCtrlAccountID TEXT COLLATE NOCASE DEFAULT '',
  cDataSource TEXT COLLATE NOCASE DEFAULT ''
);

-- Account settings by subsystem: the control version row (cSysID 'bm', cID '03') and the
-- classification switches of customers, inventory and vendors (cSysID 'AA', cName
-- 'bCustClass', 'bGoodClass', 'bProvClass', cValue 'true' or 'false').
CREATE TABLE AccInformation (
  cSysID TEXT COLLATE NOCASE DEFAULT '',
  cID TEXT COLLATE NOCASE DEFAULT '',
  cName TEXT COLLATE NOCASE DEFAULT '',
  cValue TEXT COLLATE NOCASE DEFAULT ''
);

-- Budget items controlled in this account, with the started flag that stopping an item's
-- control clears.
CREATE TABLE Bg_CtrlRule (
  cItemCode TEXT COLLATE NOCASE PRIMARY KEY,
  cItemName TEXT COLLATE NOCASE DEFAULT '',
  bStarted BIT DEFAULT 1
);

-- The items whose control is started in this account.
CREATE VIEW BG_V_CtrlItem AS
SELECT cItemCode, cItemName FROM Bg_CtrlRule WHERE bStarted = 1;

-- User-defined item classes; ctable names the table of the class's items, which has the
-- columns cItemCode, cItemName and cItemCCode.
CREATE TABLE fitem (
  citem_class TEXT COLLATE NOCASE PRIMARY KEY,
  cItem_name TEXT COLLATE NOCASE DEFAULT '',
  ctable TEXT COLLATE NOCASE DEFAULT ''
);

-- Master data: code, name and, where the archive is classified, the class code.

CREATE TABLE Customer (
  cCusCode TEXT COLLATE NOCASE PRIMARY KEY,
  cCusName TEXT COLLATE NOCASE DEFAULT '',
  cCCCode TEXT COLLATE NOCASE DEFAULT ''
);

CREATE TABLE Vendor (
  cVenCode TEXT COLLATE NOCASE PRIMARY KEY,
  cVenName TEXT COLLATE NOCASE DEFAULT '',
  cVCCode TEXT COLLATE NOCASE DEFAULT ''
);

-- Hierarchical codes: 01, 0101, 010101, ...
CREATE TABLE Department (
  cDepCode TEXT COLLATE NOCASE PRIMARY KEY,
  cDepName TEXT COLLATE NOCASE DEFAULT ''
);

CREATE TABLE Company (
  cComCode TEXT COLLATE NOCASE PRIMARY KEY,
  cComName TEXT COLLATE NOCASE DEFAULT ''
);

-- A person's class is the person's department.
CREATE TABLE Person (
  cPersonCode TEXT COLLATE NOCASE PRIMARY KEY,
  cPersonName TEXT COLLATE NOCASE DEFAULT '',
  cDepCode TEXT COLLATE NOCASE DEFAULT ''
);

CREATE TABLE Inventory (
  cInvCode TEXT COLLATE NOCASE PRIMARY KEY,
  cInvName TEXT COLLATE NOCASE DEFAULT '',
  cInvCCode TEXT COLLATE NOCASE DEFAULT ''
);

CREATE TABLE CustomerClass (
  cCCCode TEXT COLLATE NOCASE PRIMARY KEY,
  cCCName TEXT COLLATE NOCASE DEFAULT ''
);

CREATE TABLE VendorClass (
  cVCCode TEXT COLLATE NOCASE PRIMARY KEY,
  cVCName TEXT COLLATE NOCASE DEFAULT ''
);

CREATE TABLE DistrictClass (
  cDCCode TEXT COLLATE NOCASE PRIMARY KEY,
  cDCName TEXT COLLATE NOCASE DEFAULT ''
);

CREATE TABLE InventoryClass (
  cInvCCode TEXT COLLATE NOCASE PRIMARY KEY,
  cInvCName TEXT COLLATE NOCASE DEFAULT ''
);

CREATE TABLE PurchaseType (
  cPTCode TEXT COLLATE NOCASE PRIMARY KEY,
  cPTName TEXT COLLATE NOCASE DEFAULT ''
);

-- Receipt and dispatch categories.
CREATE TABLE Rd_Style (
  cRdCode TEXT COLLATE NOCASE PRIMARY KEY,
  cRdName TEXT COLLATE NOCASE DEFAULT ''
);

CREATE TABLE SaleType (
  cSTCode TEXT COLLATE NOCASE PRIMARY KEY,
  cSTName TEXT COLLATE NOCASE DEFAULT ''
);

CREATE TABLE Warehouse (
  cWhCode TEXT COLLATE NOCASE PRIMARY KEY,
  cWhName TEXT COLLATE NOCASE DEFAULT ''
);

CREATE TABLE ExpenseItem (
  cExpCode TEXT COLLATE NOCASE PRIMARY KEY,
  cExpName TEXT COLLATE NOCASE DEFAULT ''
);

-- The controlled subsystems as the control options see them: the options read and write
-- them in their own connection's database (the account database when set up by the
-- control context), while the context itself reads the budget database's copy.
CREATE TABLE BG_CtrlObject (
  cSysId TEXT COLLATE NOCASE PRIMARY KEY,
  iStyle INTEGER DEFAULT 0,
  bIsStart BIT DEFAULT 0
);

CREATE TABLE BG_CtrlObject_Res (
  cSysId TEXT COLLATE NOCASE,
  cLocalID TEXT COLLATE NOCASE,
  cName TEXT COLLATE NOCASE DEFAULT '',
  PRIMARY KEY (cSysId, cLocalID)
);

CREATE TABLE BG_CtrlRuleObjectsDetail (
  cCtrlRuleID TEXT COLLATE NOCASE DEFAULT '',
  cSysId TEXT COLLATE NOCASE DEFAULT '',
  cAccountID TEXT COLLATE NOCASE DEFAULT ''
);

-- Documents of the business subsystems in over-budget approval, as the suite's default
-- subsystem plug-ins keep them: one row per document, the whole document (with its lines'
-- approval flags) in the component's document XML form; cPKID is the document's key.
-- iOverFlag is the document's approval state (0 never over, 1 waiting, 2 approved,
-- 3 rejected); cAuditor, dAuditTime and cAuditRemark record the last approval step.
CREATE TABLE W7_OverVoucher (
  cSysID TEXT COLLATE NOCASE NOT NULL,
  cPKID TEXT COLLATE NOCASE NOT NULL,
  cVoucherXml TEXT NOT NULL DEFAULT '',
  iOverFlag INTEGER NOT NULL DEFAULT 1,
  cAuditor TEXT COLLATE NOCASE NOT NULL DEFAULT '',
  dAuditTime TEXT NOT NULL DEFAULT '',
  cAuditRemark TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (cSysID, cPKID)
);

-- Year-begin balances of the general ledger by account code, direction (0 debit, 1 credit)
-- and auxiliary caliber pairs, from which the default general-ledger plug-in answers the
-- component's fact requests.
CREATE TABLE GL_YearBeginBalance (
  cCode TEXT COLLATE NOCASE NOT NULL,
  iDirection INTEGER DEFAULT 0,
  cCaliberKey1 TEXT COLLATE NOCASE DEFAULT '',
  cCaliberCode1 TEXT COLLATE NOCASE DEFAULT '',
  cCaliberKey2 TEXT COLLATE NOCASE DEFAULT '',
  cCaliberCode2 TEXT COLLATE NOCASE DEFAULT '',
  cCaliberKey3 TEXT COLLATE NOCASE DEFAULT '',
  cCaliberCode3 TEXT COLLATE NOCASE DEFAULT '',
  fBeginValue FLOAT DEFAULT 0
);
CREATE INDEX GL_YearBeginBalance_Code ON GL_YearBeginBalance (cCode);
