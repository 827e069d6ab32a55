-- SQL Server form of schema/budget.sql: the budget database of the suite, named like an
-- account database (for example ZKBUDGET_001_2026). Its procedures are in
-- procedures_budget.sql. Run batch by batch (a line holding only GO ends a batch) in the
-- budget database, as `corvane init --odbc` does.
-- Text compares without regard to case: the database takes the server's
-- case-insensitive collation. Codes are stored trimmed; caliber pairs left unused hold
-- empty texts. What the tables hold is told in schema/budget.sql.

CREATE TABLE dbo.BG_CtrlAccount (
  cAccountID nvarchar(50) NULL DEFAULT N'',
  cConnString nvarchar(500) NULL DEFAULT N'',
  cDataSource nvarchar(100) NULL DEFAULT N''
);

CREATE TABLE dbo.AccInformation (
  cSysID nvarchar(50) NULL DEFAULT N'',
  cID nvarchar(50) NULL DEFAULT N'',
  cName nvarchar(100) NULL DEFAULT N'',
  cValue nvarchar(255) NULL DEFAULT N''
);

CREATE TABLE dbo.BG_CtrlVersion (
  cVersionCode nvarchar(50) NULL DEFAULT N''
);

CREATE TABLE dbo.BG_Item (
  cItemCode nvarchar(50) NOT NULL PRIMARY KEY,
  cItemName nvarchar(100) NULL DEFAULT N'',
  cForeignCurrency nvarchar(50) NULL DEFAULT N''
);

CREATE TABLE dbo.BG_MoneyAuth (
  cItemCode nvarchar(50) NULL DEFAULT N'',
  cUserCode nvarchar(50) NULL DEFAULT N'',
  bIsGroup bit NULL DEFAULT 0,
  fMoney float NULL DEFAULT 0
);
CREATE INDEX BG_MoneyAuth_User ON dbo.BG_MoneyAuth (cUserCode);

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
GO

CREATE TABLE dbo.BG_CtrlRulesMaster (
  cId nvarchar(50) NOT NULL PRIMARY KEY,
  cItemCode nvarchar(50) NULL DEFAULT N'',
  cCtrlRuleName nvarchar(255) NULL DEFAULT N'',
  cTargetGroup nvarchar(50) NULL DEFAULT N'',
  iAverageFunction int NULL DEFAULT 0,
  cCaliberKey1 nvarchar(50) NULL DEFAULT N'',
  cCaliberKey2 nvarchar(50) NULL DEFAULT N'',
  cCaliberKey3 nvarchar(50) NULL DEFAULT N'',
  bStartCtrl bit NULL DEFAULT 0,
  tStamp datetime NULL DEFAULT CURRENT_TIMESTAMP
);
CREATE INDEX BG_CtrlRulesMaster_Item ON dbo.BG_CtrlRulesMaster (cItemCode, cTargetGroup);

CREATE TABLE dbo.BG_CtrlRuleObjectsDetail (
  cCtrlRuleID nvarchar(50) NULL DEFAULT N'',
  cSysId nvarchar(50) NULL DEFAULT N'',
  cAccountID nvarchar(50) NULL DEFAULT N''
);
CREATE INDEX BG_CtrlRuleObjectsDetail_Rule ON dbo.BG_CtrlRuleObjectsDetail (cCtrlRuleID);
CREATE INDEX BG_CtrlRuleObjectsDetail_Account ON dbo.BG_CtrlRuleObjectsDetail (cAccountID);

CREATE TABLE dbo.BG_CtrlRulesDetail (
  cID nvarchar(50) NULL DEFAULT N'',
  cSequenceNum nvarchar(50) NULL DEFAULT N'',
  cTargetCode nvarchar(50) NULL DEFAULT N'',
  iPeriod int NULL DEFAULT 0,
  iCtrlType int NULL DEFAULT 0,
  cCtrlSign nvarchar(10) NULL DEFAULT N'',
  fCtrlPoint float NULL DEFAULT 0,
  iCtrlMode int NULL DEFAULT 0,
  cCaliberGroupCode nvarchar(50) NULL DEFAULT N'',
  cOverMessage nvarchar(255) NULL DEFAULT N'',
  iCtrlBase int NULL DEFAULT 0,
  cOverColor nvarchar(50) NULL DEFAULT N'',
  cNote nvarchar(255) NULL DEFAULT N''
);
CREATE INDEX BG_CtrlRulesDetail_Rule ON dbo.BG_CtrlRulesDetail (cID);
GO

CREATE TABLE dbo.BG_Target_res (
  cTargetCode nvarchar(50) NULL DEFAULT N'',
  cTargetName nvarchar(100) NULL DEFAULT N''
);
CREATE INDEX BG_Target_res_Code ON dbo.BG_Target_res (cTargetCode);

CREATE TABLE dbo.BG_TargetGroup (
  cGroupCode nvarchar(50) NOT NULL PRIMARY KEY,
  iType int NULL DEFAULT 1
);

CREATE TABLE dbo.BG_TargetGroup_Res (
  cGroupCode nvarchar(50) NOT NULL,
  cLangID nvarchar(20) NOT NULL,
  cGroupName nvarchar(100) NULL DEFAULT N'',
  PRIMARY KEY (cGroupCode, cLangID)
);
GO

CREATE TABLE dbo.BG_CtrlContradistinguish_Master (
  cID nvarchar(50) NOT NULL PRIMARY KEY,
  cAccountID nvarchar(50) NULL DEFAULT N'',
  cCtrlArchiveKey nvarchar(50) NULL DEFAULT N'',
  cBudgetArchiveKey nvarchar(50) NULL DEFAULT N''
);
CREATE INDEX BG_CtrlContradistinguish_Master_Account
  ON dbo.BG_CtrlContradistinguish_Master (cAccountID, cCtrlArchiveKey);

-- A control-side code may be class code + "'" + code.
CREATE TABLE dbo.BG_CtrlContradistinguish_Detail (
  cID nvarchar(50) NULL DEFAULT N'',
  cCtrlArchiveCode nvarchar(101) NULL DEFAULT N'',
  cBudgetArchiveCode nvarchar(101) NULL DEFAULT N''
);
CREATE INDEX BG_CtrlContradistinguish_Detail_Master ON dbo.BG_CtrlContradistinguish_Detail (cID);
GO

CREATE TABLE dbo.BG_SubjectContradistinguish_Master (
  cItemCode nvarchar(50) NULL DEFAULT N'',
  cAccountID nvarchar(50) NULL DEFAULT N'',
  cTargetGroup nvarchar(50) NULL DEFAULT N'',
  cSubjectCode nvarchar(50) NULL DEFAULT N'',
  iCtrlDirection int NULL DEFAULT 0,
  cCalcOperator nvarchar(10) NULL DEFAULT N'',
  iCtrlDataType int NULL DEFAULT 0,
  cCaliberType1 nvarchar(50) NULL DEFAULT N'',
  cCaliberCode1 nvarchar(50) NULL DEFAULT N'',
  cCaliberType2 nvarchar(50) NULL DEFAULT N'',
  cCaliberCode2 nvarchar(50) NULL DEFAULT N'',
  cCaliberType3 nvarchar(50) NULL DEFAULT N'',
  cCaliberCode3 nvarchar(50) NULL DEFAULT N'',
  fBeginMoney float NULL DEFAULT 0,
  fBeginNumber float NULL DEFAULT 0
);
CREATE INDEX BG_SubjectContradistinguish_Master_Item
  ON dbo.BG_SubjectContradistinguish_Master (cItemCode, cAccountID, cTargetGroup);

CREATE TABLE dbo.BG_SubjectContradistinguish_Detail (
  cAccountID nvarchar(50) NULL DEFAULT N'',
  cTargetGroup nvarchar(50) NULL DEFAULT N'',
  cSubjectCode nvarchar(50) NULL DEFAULT N'',
  cCaliberType1 nvarchar(50) NULL DEFAULT N'',
  cCaliberCode1 nvarchar(50) NULL DEFAULT N'',
  cCaliberType2 nvarchar(50) NULL DEFAULT N'',
  cCaliberCode2 nvarchar(50) NULL DEFAULT N'',
  cCaliberType3 nvarchar(50) NULL DEFAULT N'',
  cCaliberCode3 nvarchar(50) NULL DEFAULT N'',
  iDirection int NULL DEFAULT 0,
  fBeginValue float NULL DEFAULT 0
);
CREATE INDEX BG_SubjectContradistinguish_Detail_Subject
  ON dbo.BG_SubjectContradistinguish_Detail (cSubjectCode, cAccountID, cTargetGroup);
GO

-- Actual execution (fact data). cPeriod is the period layout: '0' monthly, '1' quarterly
-- (fPeriod1, 4, 7, 10), '2' or '3' yearly (fPeriod1). The key's eight texts take at most
-- 800 bytes, within the 900 bytes of a clustered key.
CREATE TABLE dbo.BG_CtrlFactDatas (
  cItemCode nvarchar(50) NOT NULL,
  cTargetCode nvarchar(50) NOT NULL,
  cCaliberKey1 nvarchar(50) NOT NULL DEFAULT N'',
  cCaliberCode1 nvarchar(50) NOT NULL DEFAULT N'',
  cCaliberKey2 nvarchar(50) NOT NULL DEFAULT N'',
  cCaliberCode2 nvarchar(50) NOT NULL DEFAULT N'',
  cCaliberKey3 nvarchar(50) NOT NULL DEFAULT N'',
  cCaliberCode3 nvarchar(50) NOT NULL DEFAULT N'',
  cPeriod nvarchar(10) NULL DEFAULT N'0',
  fPeriod1 float NULL DEFAULT 0,
  fPeriod2 float NULL DEFAULT 0,
  fPeriod3 float NULL DEFAULT 0,
  fPeriod4 float NULL DEFAULT 0,
  fPeriod5 float NULL DEFAULT 0,
  fPeriod6 float NULL DEFAULT 0,
  fPeriod7 float NULL DEFAULT 0,
  fPeriod8 float NULL DEFAULT 0,
  fPeriod9 float NULL DEFAULT 0,
  fPeriod10 float NULL DEFAULT 0,
  fPeriod11 float NULL DEFAULT 0,
  fPeriod12 float NULL DEFAULT 0,
  PRIMARY KEY (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, cCaliberKey2,
               cCaliberCode2, cCaliberKey3, cCaliberCode3)
);
CREATE INDEX BG_CtrlFactDatas_Caliber
  ON dbo.BG_CtrlFactDatas (cItemCode, cCaliberKey1, cCaliberCode1);
GO

-- Budget, in the periods of its design layout iPeriodType (as cPeriod above); bApproved 0
-- marks budget data not yet approved, which blocks the check of documents drawing on it.
CREATE TABLE dbo.BG_BudgetDatas (
  cItemCode nvarchar(50) NOT NULL,
  cTargetCode nvarchar(50) NOT NULL,
  cCaliberKey1 nvarchar(50) NOT NULL DEFAULT N'',
  cCaliberCode1 nvarchar(50) NOT NULL DEFAULT N'',
  cCaliberKey2 nvarchar(50) NOT NULL DEFAULT N'',
  cCaliberCode2 nvarchar(50) NOT NULL DEFAULT N'',
  cCaliberKey3 nvarchar(50) NOT NULL DEFAULT N'',
  cCaliberCode3 nvarchar(50) NOT NULL DEFAULT N'',
  iPeriodType int NULL DEFAULT 0,
  fPeriod1 float NULL DEFAULT 0,
  fPeriod2 float NULL DEFAULT 0,
  fPeriod3 float NULL DEFAULT 0,
  fPeriod4 float NULL DEFAULT 0,
  fPeriod5 float NULL DEFAULT 0,
  fPeriod6 float NULL DEFAULT 0,
  fPeriod7 float NULL DEFAULT 0,
  fPeriod8 float NULL DEFAULT 0,
  fPeriod9 float NULL DEFAULT 0,
  fPeriod10 float NULL DEFAULT 0,
  fPeriod11 float NULL DEFAULT 0,
  fPeriod12 float NULL DEFAULT 0,
  bApproved bit NULL DEFAULT 1,
  PRIMARY KEY (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, cCaliberKey2,
               cCaliberCode2, cCaliberKey3, cCaliberCode3)
);
-- The approval check finds a target's records not yet approved here. Not a filtered index
-- as in the embedded schema: that would refuse writes from sessions whose SET options differ
-- (QUOTED_IDENTIFIER off, as in sqlcmd).
CREATE INDEX BG_BudgetDatas_NotApproved
  ON dbo.BG_BudgetDatas (cItemCode, cTargetCode, bApproved);
GO

CREATE TABLE dbo.BG_FormItemTargetGroup (
  cFormCode nvarchar(50) NULL DEFAULT N'',
  cItemCode nvarchar(50) NULL DEFAULT N'',
  cTargetGroup nvarchar(50) NULL DEFAULT N'',
  iPeriodType int NULL DEFAULT 0,
  bInput bit NULL DEFAULT 1
);
CREATE INDEX BG_FormItemTargetGroup_Group
  ON dbo.BG_FormItemTargetGroup (cTargetGroup, cItemCode);

-- Over-budget findings of the last check of a document (an XML text).
CREATE TABLE dbo.BG_CtrlAuditInfo (
  cAccountID nvarchar(50) NOT NULL,
  cSysId nvarchar(50) NOT NULL,
  cPKID nvarchar(100) NOT NULL,
  cAuditInfoXml nvarchar(max) NULL DEFAULT N'',
  PRIMARY KEY (cAccountID, cSysId, cPKID)
);

CREATE TABLE dbo.BG_CtrlInfoPass (
  cItemCode nvarchar(50) NULL DEFAULT N'',
  cTargetCode nvarchar(50) NULL DEFAULT N'',
  cOrganCode nvarchar(50) NULL DEFAULT N'',
  bGroup bit NULL DEFAULT 0,
  cUserID nvarchar(50) NULL DEFAULT N'',
  bEmail bit NULL DEFAULT 0,
  bNote bit NULL DEFAULT 0,
  bPortal bit NULL DEFAULT 0,
  cWaitAuditInfo nvarchar(max) NULL DEFAULT N'',
  cAuditInfo nvarchar(max) NULL DEFAULT N''
);
CREATE INDEX BG_CtrlInfoPass_Item ON dbo.BG_CtrlInfoPass (cItemCode);
GO

CREATE TABLE dbo.BG_Archive (
  cKey nvarchar(50) NULL DEFAULT N'',
  cName nvarchar(100) NULL DEFAULT N'',
  cSortKey nvarchar(50) NULL DEFAULT N''
);
CREATE INDEX BG_Archive_Key ON dbo.BG_Archive (cKey);

CREATE TABLE dbo.BG_ArchiveData (
  cKey nvarchar(50) NULL DEFAULT N'',
  cItemCode nvarchar(50) NULL DEFAULT N'',
  cItemName nvarchar(100) NULL DEFAULT N'',
  cSortCode nvarchar(50) NULL DEFAULT N''
);
CREATE INDEX BG_ArchiveData_Key ON dbo.BG_ArchiveData (cKey, cItemCode);
-- The embedded schema indexes the classified form cSortCode + "'" + cItemCode itself; here
-- the key's records are found by the key and the classified form is tested on them.
CREATE INDEX BG_ArchiveData_SortedCode ON dbo.BG_ArchiveData (cKey, cSortCode, cItemCode);

CREATE TABLE dbo.BG_Organ (
  cOrganCode nvarchar(50) NOT NULL PRIMARY KEY,
  cOrganName nvarchar(100) NULL DEFAULT N''
);
GO

-- Every caliber value of every budget caliber key with its name: archive values under
-- their own key, class values under the keys classified by them, classified values also as
-- class code + "'" + code, and the organisations under 'Organ'.
CREATE VIEW dbo.BG_V_CaliberDatas (cKey, cItemCode, cItemName) AS
SELECT d.cKey, d.cItemCode, d.cItemName FROM dbo.BG_ArchiveData d
UNION ALL
SELECT a.cKey, d.cItemCode, d.cItemName
FROM dbo.BG_Archive a INNER JOIN dbo.BG_ArchiveData d ON d.cKey = a.cSortKey
WHERE a.cSortKey <> N''
UNION ALL
SELECT d.cKey, d.cSortCode + N'''' + d.cItemCode, d.cItemName FROM dbo.BG_ArchiveData d
WHERE d.cSortCode <> N''
UNION ALL
SELECT N'Organ', o.cOrganCode, o.cOrganName FROM dbo.BG_Organ o;
GO

CREATE TABLE dbo.bg_Form (
  cFormCode nvarchar(50) NOT NULL PRIMARY KEY,
  cFormName nvarchar(100) NULL DEFAULT N'',
  iFormType int NULL DEFAULT 0,
  cCaliberKey1 nvarchar(50) NULL DEFAULT N'',
  cCaliberKey2 nvarchar(50) NULL DEFAULT N'',
  cCaliberKey3 nvarchar(50) NULL DEFAULT N''
);

CREATE TABLE dbo.BG_FormItemTarget (
  cFormCode nvarchar(50) NULL DEFAULT N'',
  cItemCode nvarchar(50) NULL DEFAULT N'',
  cTargetCode nvarchar(50) NULL DEFAULT N''
);
CREATE INDEX BG_FormItemTarget_Form ON dbo.BG_FormItemTarget (cFormCode);

CREATE TABLE dbo.BG_FormOrgan (
  cFormCode nvarchar(50) NOT NULL,
  cOrganCode nvarchar(50) NOT NULL,
  PRIMARY KEY (cFormCode, cOrganCode)
);

CREATE TABLE dbo.BG_FormOrganItem (
  cOrganCode nvarchar(50) NULL DEFAULT N'',
  cItemCode nvarchar(50) NULL DEFAULT N'',
  bShow bit NULL DEFAULT 1
);
CREATE INDEX BG_FormOrganItem_Organ ON dbo.BG_FormOrganItem (cOrganCode);

CREATE TABLE dbo.ForeignCurrency (
  cexch_name nvarchar(50) NOT NULL PRIMARY KEY,
  iotherused int NULL DEFAULT 0
);
GO

CREATE TABLE dbo.BG_AuthorityRight (
  cUserID nvarchar(50) NULL DEFAULT N'',
  bGroup bit NULL DEFAULT 0,
  cRightCode nvarchar(10) NULL DEFAULT N'',
  cItemCode nvarchar(50) NULL DEFAULT N'',
  cCaliberKey nvarchar(50) NULL DEFAULT N'',
  cCaliberCode nvarchar(50) NULL DEFAULT N''
);
CREATE INDEX BG_AuthorityRight_User ON dbo.BG_AuthorityRight (cUserID, cRightCode);

CREATE TABLE dbo.BG_CtrlCaliberGroup (
  cGroupCode nvarchar(50) NULL DEFAULT N'',
  cKey nvarchar(50) NULL DEFAULT N'',
  cCode nvarchar(50) NULL DEFAULT N''
);
CREATE INDEX BG_CtrlCaliberGroup_Group ON dbo.BG_CtrlCaliberGroup (cGroupCode);
GO

-- The language of the names the component reads (BG_TargetGroup_Res.cLangID,
-- BG_CtrlObject_Res.cLocalID): Chinese, as the embedded driver answers. A text, so the
-- comparison with those text columns stays a text comparison.
CREATE FUNCTION dbo.UDF_GetLocaleID() RETURNS nvarchar(10)
AS
BEGIN
  RETURN N'2052';
END
GO
