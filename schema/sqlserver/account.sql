-- SQL Server form of schema/account.sql: the account database of the suite
-- ("ZKDATA_" + three-digit account number + "_" + year). Run batch by batch (a line
-- holding only GO ends a batch) in the account database, as `corvane init --odbc` does.
-- Text compares without regard to case: the database takes the server's
-- case-insensitive collation. Codes are stored trimmed.

-- The budget link: the budget database's connection string and this account's control
-- account id. Only the first row counts.
CREATE TABLE dbo.BG_BudgetAccount (
  cConnString nvarchar(500) NULL DEFAULT N'',
  cCtrlAccountID nvarchar(50) NULL DEFAULT N'',
  cDataSource nvarchar(100) NULL DEFAULT N''
);
GO

-- Account settings by subsystem (control version row: cSysID 'bm', cID '03';
-- classification switches: cSysID 'AA', cName 'bCustClass', 'bGoodClass', 'bProvClass').
CREATE TABLE dbo.AccInformation (
  cSysID nvarchar(50) NULL DEFAULT N'',
  cID nvarchar(50) NULL DEFAULT N'',
  cName nvarchar(100) NULL DEFAULT N'',
  cValue nvarchar(255) NULL DEFAULT N''
);
GO

-- Budget items controlled in this account, with the started flag.
CREATE TABLE dbo.Bg_CtrlRule (
  cItemCode nvarchar(50) NOT NULL PRIMARY KEY,
  cItemName nvarchar(100) NULL DEFAULT N'',
  bStarted bit NULL DEFAULT 1
);
GO

-- The items whose control is started in this account.
CREATE VIEW dbo.BG_V_CtrlItem (cItemCode, cItemName) AS
SELECT cItemCode, cItemName FROM dbo.Bg_CtrlRule WHERE bStarted = 1;
GO

-- User-defined item classes; ctable names the table of the class's items.
CREATE TABLE dbo.fitem (
  citem_class nvarchar(50) NOT NULL PRIMARY KEY,
  cItem_name nvarchar(100) NULL DEFAULT N'',
  ctable nvarchar(100) NULL DEFAULT N''
);
GO

-- Master data: code, name and, where the archive is classified, the class code.
CREATE TABLE dbo.Customer (
  cCusCode nvarchar(50) NOT NULL PRIMARY KEY,
  cCusName nvarchar(100) NULL DEFAULT N'',
  cCCCode nvarchar(50) NULL DEFAULT N''
);

CREATE TABLE dbo.Vendor (
  cVenCode nvarchar(50) NOT NULL PRIMARY KEY,
  cVenName nvarchar(100) NULL DEFAULT N'',
  cVCCode nvarchar(50) NULL DEFAULT N''
);

CREATE TABLE dbo.Department (
  cDepCode nvarchar(50) NOT NULL PRIMARY KEY,
  cDepName nvarchar(100) NULL DEFAULT N''
);

CREATE TABLE dbo.Company (
  cComCode nvarchar(50) NOT NULL PRIMARY KEY,
  cComName nvarchar(100) NULL DEFAULT N''
);

CREATE TABLE dbo.Person (
  cPersonCode nvarchar(50) NOT NULL PRIMARY KEY,
  cPersonName nvarchar(100) NULL DEFAULT N'',
  cDepCode nvarchar(50) NULL DEFAULT N''
);

CREATE TABLE dbo.Inventory (
  cInvCode nvarchar(50) NOT NULL PRIMARY KEY,
  cInvName nvarchar(100) NULL DEFAULT N'',
  cInvCCode nvarchar(50) NULL DEFAULT N''
);

CREATE TABLE dbo.CustomerClass (
  cCCCode nvarchar(50) NOT NULL PRIMARY KEY,
  cCCName nvarchar(100) NULL DEFAULT N''
);

CREATE TABLE dbo.VendorClass (
  cVCCode nvarchar(50) NOT NULL PRIMARY KEY,
  cVCName nvarchar(100) NULL DEFAULT N''
);

CREATE TABLE dbo.DistrictClass (
  cDCCode nvarchar(50) NOT NULL PRIMARY KEY,
  cDCName nvarchar(100) NULL DEFAULT N''
);

CREATE TABLE dbo.InventoryClass (
  cInvCCode nvarchar(50) NOT NULL PRIMARY KEY,
  cInvCName nvarchar(100) NULL DEFAULT N''
);

CREATE TABLE dbo.PurchaseType (
  cPTCode nvarchar(50) NOT NULL PRIMARY KEY,
  cPTName nvarchar(100) NULL DEFAULT N''
);

CREATE TABLE dbo.Rd_Style (
  cRdCode nvarchar(50) NOT NULL PRIMARY KEY,
  cRdName nvarchar(100) NULL DEFAULT N''
);

CREATE TABLE dbo.SaleType (
  cSTCode nvarchar(50) NOT NULL PRIMARY KEY,
  cSTName nvarchar(100) NULL DEFAULT N''
);

CREATE TABLE dbo.Warehouse (
  cWhCode nvarchar(50) NOT NULL PRIMARY KEY,
  cWhName nvarchar(100) NULL DEFAULT N''
);

CREATE TABLE dbo.ExpenseItem (
  cExpCode nvarchar(50) NOT NULL PRIMARY KEY,
  cExpName nvarchar(100) NULL DEFAULT N''
);
GO

-- The controlled subsystems as the control options see them.
CREATE TABLE dbo.BG_CtrlObject (
  cSysId nvarchar(50) NOT NULL PRIMARY KEY,
  iStyle int NULL DEFAULT 0,
  bIsStart bit NULL DEFAULT 0
);

CREATE TABLE dbo.BG_CtrlObject_Res (
  cSysId nvarchar(50) NOT NULL,
  cLocalID nvarchar(20) NOT NULL,
  cName nvarchar(100) NULL DEFAULT N'',
  PRIMARY KEY (cSysId, cLocalID)
);

CREATE TABLE dbo.BG_CtrlRuleObjectsDetail (
  cCtrlRuleID nvarchar(50) NULL DEFAULT N'',
  cSysId nvarchar(50) NULL DEFAULT N'',
  cAccountID nvarchar(50) NULL DEFAULT N''
);
GO

-- Documents of the business subsystems in over-budget approval, as the suite's default
-- subsystem plug-ins keep them (iOverFlag 0 never over, 1 waiting, 2 approved, 3 rejected).
CREATE TABLE dbo.W7_OverVoucher (
  cSysID nvarchar(50) NOT NULL,
  cPKID nvarchar(100) NOT NULL,
  cVoucherXml nvarchar(max) NOT NULL DEFAULT N'',
  iOverFlag int NOT NULL DEFAULT 1,
  cAuditor nvarchar(50) NOT NULL DEFAULT N'',
  dAuditTime nvarchar(30) NOT NULL DEFAULT N'',
  cAuditRemark nvarchar(255) NOT NULL DEFAULT N'',
  PRIMARY KEY (cSysID, cPKID)
);
GO

-- Year-begin balances of the general ledger by account code, direction (0 debit,
-- 1 credit) and auxiliary caliber pairs.
CREATE TABLE dbo.GL_YearBeginBalance (
  cCode nvarchar(50) NOT NULL,
  iDirection int NULL DEFAULT 0,
  cCaliberKey1 nvarchar(50) NULL DEFAULT N'',
  cCaliberCode1 nvarchar(50) NULL DEFAULT N'',
  cCaliberKey2 nvarchar(50) NULL DEFAULT N'',
  cCaliberCode2 nvarchar(50) NULL DEFAULT N'',
  cCaliberKey3 nvarchar(50) NULL DEFAULT N'',
  cCaliberCode3 nvarchar(50) NULL DEFAULT N'',
  fBeginValue float NULL DEFAULT 0
);
CREATE INDEX GL_YearBeginBalance_Code ON dbo.GL_YearBeginBalance (cCode);
GO

-- The language of the names the component reads in BG_CtrlObject_Res (the statements
-- call it in the connection's current database): Chinese, as the embedded driver answers.
-- A text, so the comparison with the text column cLocalID stays a text comparison.
CREATE FUNCTION dbo.UDF_GetLocaleID() RETURNS nvarchar(10)
AS
BEGIN
  RETURN N'2052';
END
GO
