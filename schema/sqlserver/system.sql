-- SQL Server form of schema/system.sql: the system database of the suite (ZKSystem) with
-- users, roles, authorities and the accounting periods of every account. Run batch by
-- batch (a line holding only GO ends a batch) in ZKSystem, as `corvane init --odbc` does.

CREATE TABLE dbo.KA_User (
  cUser_Id nvarchar(50) NOT NULL PRIMARY KEY,
  cUser_Name nvarchar(100) NULL DEFAULT N'',
  cUserHand nvarchar(50) NULL DEFAULT N'',  -- mobile number
  cUserEmail nvarchar(100) NULL DEFAULT N''
);

-- Roles (user groups).
CREATE TABLE dbo.KA_Group (
  cGroup_Id nvarchar(50) NOT NULL PRIMARY KEY,
  cGroup_Name nvarchar(100) NULL DEFAULT N''
);

-- Membership of users in roles.
CREATE TABLE dbo.KA_Role (
  cGroup_Id nvarchar(50) NOT NULL,
  cUser_Id nvarchar(50) NOT NULL,
  PRIMARY KEY (cGroup_Id, cUser_Id)
);
CREATE INDEX KA_Role_User ON dbo.KA_Role (cUser_Id);

-- Authorities held per account and year; cUser_Id names a user or a role.
CREATE TABLE dbo.KA_HoldAuth (
  cUser_Id nvarchar(50) NOT NULL,
  cAuth_Id nvarchar(50) NOT NULL,
  cAcc_Id nvarchar(10) NOT NULL,
  iYear int NOT NULL,
  PRIMARY KEY (cUser_Id, cAuth_Id, cAcc_Id, iYear)
);
GO

-- Accounting periods of an account year: period iId runs from dbegin to dend inclusive.
CREATE TABLE dbo.KA_period (
  cAcc_Id nvarchar(10) NOT NULL,
  iYear int NOT NULL,
  iId int NOT NULL,
  dbegin datetime NULL,
  dend datetime NULL,
  PRIMARY KEY (cAcc_Id, iYear, iId)
);
GO

-- Outbox of the suite's default message centre: every posted message in posting order,
-- its type (1 mail, 2 portal, 3 mobile text message) and its header and body documents.
CREATE TABLE dbo.MC_Outbox (
  iId int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
  iMessageType int NULL,
  cHeader nvarchar(max) NULL DEFAULT N'',
  cBody nvarchar(max) NULL DEFAULT N''
);
GO
